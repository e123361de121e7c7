// The physics world, collision geoms with the "NTRE" tree cache, and kit
// bodies, over the physics kit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "physics/pnewtonbody.h"
#include "physics/pnewtongeom.h"
#include "physics/pnewtonworld.h"
#include "platform/physkit/pkbody.h"
#include "platform/physkit/pkcollision.h"
#include "platform/physkit/pkworld.h"
#include "testsupport/tempdir.h"

namespace {

// Exercises the world, geom and body wrappers and looks through them at the kit objects
// underneath. The usual path is to build a geom, create a body from it, destroy the geom and step
// the world; the body keeps its own reference to the collision, so the geom may go first. Trees
// are also saved to a cache file and loaded back, both intact and damaged. Refusals show up as
// warnings, which Messages gathers in g_messages. A test creates its world before its geoms and
// bodies, so the world is destroyed last.
std::vector<std::string> g_messages;
void Capture(const char* text) {
  g_messages.push_back(text);
}

// Empties the list and captures warnings for as long as it lives. Saw looks for a part of a
// message, so callers need not know the whole text.
struct Messages {
  Messages() {
    g_messages.clear();
    previous = qwarn_set_handler(Capture);
  }
  ~Messages() { qwarn_set_handler(previous); }
  bool Saw(const std::string& part) const {
    for (const std::string& m : g_messages) {
      if (m.find(part) != std::string::npos) return true;
    }
    return false;
  }
  QDbgHandler previous;
};

// Force callback for a body. It reads the mass back from the kit and scales the force by it, so
// bodies of different mass fall equally fast.
void Gravity(PkBody* b, float) {
  float m, ix, iy, iz;
  b->GetMassMatrix(m, ix, iy, iz);
  const float f[3] = {0, -9.81f * m, 0};
  b->AddForce(f);
}

// A terrain of 12 x 12 quads with the attribute 1 + (quad index % 3).
void BuildTerrain(PNewtonGeom& g) {
  // CreateTree, BeginTree, the faces and EndTree have to come in this order; the tree counts as
  // finished only after EndTree.
  g.CreateTree();
  g.BeginTree();
  for (int i = 0; i < 12; i++) {
    for (int j = 0; j < 12; j++) {
      // Heights run from 0 to 0.8 and depend only on the grid corner, so neighbouring quads share
      // their edges exactly. For example h(0, 1) = 0.2 * 3 = 0.6 and h(1, 1) = 0.2 * (10 % 5) = 0.
      auto h = [](int x, int z) { return 0.2f * float((x * 7 + z * 3) % 5); };
      // The corners go first along +z and then along +x, which makes the face normals point up.
      const float q[12] = {float(i),     h(i, j),      float(j),     float(i),
                           h(i, j + 1),  float(j + 1), float(i + 1), h(i + 1, j + 1),
                           float(j + 1), float(i + 1), h(i + 1, j),  float(j)};
      g.AddFace(4, q, 12, 1 + (i * 12 + j) % 3);
    }
  }
  g.EndTree(true);
}

// Probes the tree at 40 places on a diagonal and records three numbers for each, so that two trees
// can be compared as plain vectors. x runs from 0.15 to 11.85 and z from 11.5 down to 0.97, which
// stays inside the terrain.
std::vector<float> Answers(const PNewtonGeom& g) {
  std::vector<float> out;
  for (int k = 0; k < 40; k++) {
    const float x = 0.3f * float(k) + 0.15f, z = 11.5f - 0.27f * float(k);
    // The ray falls from y = 4 to y = -4. Ground at height 0 is hit at fraction 0.5 and ground at
    // 0.8 at fraction 0.4; a miss is stored as -1.
    const float a[3] = {x, 4, z}, b[3] = {x, -4, z};
    PkRayHit hit;
    const bool h = g.GetCollision()->RayCastTree(a, b, hit);
    out.push_back(h ? hit.fraction : -1);
    out.push_back(float(h ? hit.faceAttribute : -1));
    const float lo[3] = {x - 0.7f, -1, z - 0.7f}, hi[3] = {x + 0.7f, 2, z + 0.7f};
    // No callback is given, as only the number of faces in the box is wanted.
    out.push_back(float(g.GetCollision()->ForEachTreeFaceInBox(lo, hi, nullptr, nullptr)));
  }
  return out;
}

// Builds the 16 bytes that open a cache file: magic, major version, minor version and chunk name,
// four bytes each.
std::string Header(const char* magic, int32_t major, int32_t minor, const char* data) {
  std::string s(magic, 4);
  s.append(reinterpret_cast<const char*>(&major), 4);  // little-endian host
  s.append(reinterpret_cast<const char*>(&minor), 4);
  s.append(data, 4);
  return s;
}

TEST(PNewtonWorldTest, SecondWorldIsRefusedAndTheFirstKeepsWorking) {
  Messages msgs;
  PNewtonWorld first;
  ASSERT_NE(first.GetKitWorld(), nullptr);
  PNewtonWorld second;
  EXPECT_TRUE(msgs.Saw("Can't create more than 1 PNewtonWorld"));
  EXPECT_EQ(second.GetKitWorld(), nullptr);
  EXPECT_EQ(PNewtonWorld::GetInstance(), &first);
  // The refused world has no kit world behind it, so these calls and the body below must cope with
  // a null one.
  second.Update(0.001f);
  second.SetWorldSize(DVector3(-1, -1, -1), DVector3(1, 1, 1));
  PNewtonBody none(&second, nullptr);
  EXPECT_EQ(none.GetKitBody(), nullptr);
  // The default pair: softness 0.05, elasticity 0.1, static 1.0, kinetic 0.5.
  const PkWorld::PairDefaults* p = first.GetKitWorld()->GetMaterialPair(0, 0);
  // Read after the calls on the refused world, so this also shows that they left the first world's
  // settings alone.
  EXPECT_FLOAT_EQ(p->softness, 0.05f);
  EXPECT_FLOAT_EQ(p->elasticity, 0.1f);
  EXPECT_EQ(p->collidable, 1);
  EXPECT_FLOAT_EQ(p->staticFriction, 1.0f);
  EXPECT_FLOAT_EQ(p->kineticFriction, 0.5f);
}

TEST(PNewtonWorldTest, ContactCountRestartsEveryUpdateAndCountsAZeroStep) {
  PNewtonWorld world;
  PNewtonGeom floor(&world);
  BuildTerrain(floor);
  PNewtonBody track(&world, &floor);
  // The track body holds its own reference to the tree, so the geom can be released here.
  floor.Destroy();
  PNewtonGeom boxGeom(&world);
  boxGeom.CreateBox(0.5f, 0.5f, 0.5f, nullptr);
  PNewtonBody a(&world, &boxGeom), b(&world, &boxGeom);
  boxGeom.Destroy();
  for (PNewtonBody* body : {&a, &b}) {
    body->SetMassMatrix(1, 0.1f, 0.1f, 0.1f);
    body->SetForceAndTorqueCallback(Gravity);
  }
  // Elements 12 to 14 are the position. The box is 0.5 high, so at y = 0.24 its underside is at
  // -0.01, just below the lowest ground. Body b reuses the matrix with a new x and y.
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0.24f, 0.5f, 1};
  a.SetMatrix(m);  // touching the lowest quad
  m[12] = 5.5f;
  m[13] = 9;
  b.SetMatrix(m);  // high above
  // A step of no time still looks for contacts. If the count were not restarted, the three updates
  // would give 1, 2 and 3.
  world.Update(0);
  EXPECT_EQ(world.contactCount, 1);
  world.Update(0.001f);
  EXPECT_EQ(world.contactCount, 1);
  world.Update(0);
  EXPECT_EQ(world.contactCount, 1);
}

TEST(PNewtonWorldTest, SetWorldSizeSendsEveryBodyUpAwake) {
  PNewtonWorld world;
  PNewtonGeom g(&world);
  g.CreateSphere(0.2f, 0.2f, 0.2f, nullptr);
  PNewtonBody a(&world, &g), b(&world, &g);
  g.Destroy();
  for (PNewtonBody* body : {&a, &b}) {
    body->SetMassMatrix(1, 0.1f, 0.1f, 0.1f);
    // Damping would eat into the speed and spoil the distance checked at the end.
    body->GetKitBody()->SetLinearDamping(0);
    // Frozen on purpose, so that the check for 0 below proves that SetWorldSize wakes the body.
    body->GetKitBody()->SetFreezeState(1);
  }
  world.SetWorldSize(DVector3(-50, -50, -50), DVector3(50, 50, 50));
  for (PNewtonBody* body : {&a, &b}) {
    DVector3 v;
    body->GetVelocity(v);
    EXPECT_EQ(v, DVector3(0, 1, 0));
    EXPECT_EQ(body->GetKitBody()->GetFreezeState(), 0);
  }
  // 500 steps of 1 ms at 1 m/s give 0.5 m. No force callback is set, so nothing pulls the bodies
  // down.
  for (int i = 0; i < 500; i++)
    world.Update(0.001f);
  float m[16];
  a.GetMatrix(m);
  EXPECT_NEAR(m[13], 0.5f, 0.01f);
}

TEST(PNewtonGeomTest, CachedTreeLoadsBackWithTheSameAnswers) {
  TempDir dir;
  PNewtonWorld world;
  PNewtonGeom built(&world);
  BuildTerrain(built);
  EXPECT_EQ(built.GetFlags() & PNewtonGeom::FLAG_TREE_FINISHED, 1);
  ASSERT_TRUE(built.SaveTree("trackcollision.bin"));
  const std::string file = TempDir::ReadFile(dir.File("trackcollision.bin"));
  ASSERT_GT(file.size(), 16u);
  EXPECT_EQ(file.substr(0, 16), Header("NTRE", 2, 22, "DATA"));

  PNewtonGeom loaded(&world);
  ASSERT_TRUE(loaded.LoadTree("trackcollision.bin"));
  EXPECT_EQ(loaded.GetFlags() & PNewtonGeom::FLAG_TREE_FINISHED, 1);
  // Compared exactly, without a tolerance: the loaded tree must give the very same fractions,
  // attributes and face counts.
  EXPECT_EQ(Answers(built), Answers(loaded));
  // 12 * 12 quads, each split into two triangles.
  EXPECT_EQ(loaded.GetCollision()->GetTreeFaceCount(), 288);

  // A body of the loaded tree is a floor.
  PNewtonBody track(&world, &loaded);
  // Destroy clears the geom's own pointer only; the body goes on using the tree.
  loaded.Destroy();
  EXPECT_EQ(loaded.GetCollision(), nullptr);
  EXPECT_TRUE(track.GetKitBody()->IsStatic());
}

TEST(PNewtonGeomTest, BadCacheFilesAreRefusedWithTheirMessages) {
  TempDir dir;
  PNewtonWorld world;
  PNewtonGeom built(&world);
  BuildTerrain(built);
  ASSERT_TRUE(built.SaveTree("good.bin"));
  const std::string good = TempDir::ReadFile(dir.File("good.bin"));
  // What follows the 16 header bytes; the cases put it behind headers that are wrong in one field.
  const std::string payload = good.substr(16);
  // The cases follow the order of the checks: magic, version, chunk name, then the tree data. A
  // file that is too short fails at the first field it cannot fill, so 3 bytes fail on the magic,
  // while 6 bytes pass it and fail on the version. A single flipped bit or one extra byte at the
  // end must be noticed too.
  struct Case {
    const char* name;
    std::string content;
    const char* message;
  } cases[] = {
      {"magic.bin", Header("NTRF", 2, 22, "DATA") + payload,
       "'magic.bin' has a bad file format (header is not NTRE)"},
      {"minor.bin", Header("NTRE", 2, 21, "DATA") + payload,
       "'minor.bin' was generated by a different Newton version. File: 2.21 TovikNewton: 2.22. "
       "Load fails."},
      {"major.bin", Header("NTRE", 3, 22, "DATA") + payload,
       "'major.bin' was generated by a different Newton version. File: 3.22 TovikNewton: 2.22. "
       "Load fails."},
      {"nodata.bin", Header("NTRE", 2, 22, "DATE") + payload,
       "'nodata.bin' has a bad file format (no DATA chunk found)"},
      {"short.bin", std::string("NTR"), "header is not NTRE"},
      {"shortversion.bin", std::string("NTRE\x02\x00", 6), "different Newton version"},
      {"truncated.bin", good.substr(0, good.size() - 100), "'truncated.bin' has damaged tree data"},
      {"flipped.bin", good.substr(0, 200) + char(good[200] ^ 0x40) + good.substr(201),
       "damaged tree data"},
      {"other.bin", Header("NTRE", 2, 22, "DATA") + std::string(400, '\x07'), "damaged tree data"},
      {"trailing.bin", good + "x", "damaged tree data"},
      {"headeronly.bin", Header("NTRE", 2, 22, "DATA"), "damaged tree data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(TempDir::WriteFile(dir.File(c.name), c.content));
    // Created inside the loop, so a message from an earlier case cannot satisfy this one.
    Messages msgs;
    PNewtonGeom g(&world);
    EXPECT_FALSE(g.LoadTree(c.name));
    // A failed load must leave the geom empty and unfinished, because the same object is used to
    // build the tree again below.
    EXPECT_EQ(g.GetFlags() & PNewtonGeom::FLAG_TREE_FINISHED, 0);
    EXPECT_EQ(g.GetCollision(), nullptr);
    EXPECT_TRUE(msgs.Saw(c.message)) << (g_messages.empty() ? "" : g_messages.back());
    // The caller then builds the tree again and overwrites the cache.
    BuildTerrain(g);
    EXPECT_TRUE(g.SaveTree(c.name));
    PNewtonGeom again(&world);
    // Proves that the save replaced the bad file completely.
    EXPECT_TRUE(again.LoadTree(c.name));
  }
}

TEST(PNewtonGeomTest, FileErrorsAndReplacedGeomsAreReported) {
  TempDir dir;
  PNewtonWorld world;
  Messages msgs;
  PNewtonGeom g(&world);
  EXPECT_FALSE(g.LoadTree("missing.bin"));
  EXPECT_TRUE(msgs.Saw("PNewtonGeom:LoadTree(missing.bin); can't open file"));
  BuildTerrain(g);
  EXPECT_FALSE(g.SaveTree("no/such/folder/tree.bin"));
  EXPECT_TRUE(msgs.Saw("PNewtonGeom:SaveTree(no/such/folder/tree.bin); can't open file"));
  ASSERT_TRUE(g.SaveTree("tree.bin"));
  // Loading over an existing tree works and replaces it; the message is only a note.
  EXPECT_TRUE(g.LoadTree("tree.bin"));
  EXPECT_TRUE(msgs.Saw("PNewtonGeom:LoadTree(tree.bin); note that a geom was already created"));
  // Only a finished tree can be saved.
  PNewtonGeom box(&world);
  box.CreateBox(1, 1, 1, nullptr);
  EXPECT_FALSE(box.SaveTree("box.bin"));
  PNewtonGeom noLoad(&world);
  // The refused save must not have left a file that can be loaded.
  EXPECT_FALSE(noLoad.LoadTree("box.bin"));
}

TEST(PNewtonGeomTest, HullThatCannotBeBuiltIsReported) {
  PNewtonWorld world;
  Messages msgs;
  PNewtonGeom g(&world);
  // All four points have y = 0, so they enclose no volume. The tetrahedron below lifts one point
  // to y = 1, and the same geom then accepts it.
  const float flat[12] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
  g.CreateConvexHull(4, flat, 12, nullptr);
  EXPECT_EQ(g.GetCollision(), nullptr);
  EXPECT_TRUE(msgs.Saw("PNewtonGeom:CreateConvexHull() failed to create geom"));
  const float tetra[12] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0};
  g.CreateConvexHull(4, tetra, 12, nullptr);
  EXPECT_NE(g.GetCollision(), nullptr);
}

TEST(PNewtonBodyTest, BodyOperationsReachTheKit) {
  PNewtonWorld world;
  PNewtonGeom g(&world);
  g.CreateBox(1, 1, 1, nullptr);
  PNewtonBody body(&world, &g);
  g.Destroy();
  EXPECT_EQ(body.GetKitBody()->GetCollision()->GetRefCount(), 1);  // the body's own
  body.SetMassMatrix(3, 1, 2, 3);
  float m, ix, iy, iz;
  body.GetKitBody()->GetMassMatrix(m, ix, iy, iz);
  EXPECT_FLOAT_EQ(m, 3);
  EXPECT_FLOAT_EQ(iz, 3);
  body.SetVelocity(DVector3(1, 2, 3));
  body.SetRotVelocity(DVector3(0.1f, 0.2f, 0.3f));
  DVector3 v, w;
  body.GetVelocity(v);
  body.GetRotVelocity(w);
  EXPECT_EQ(v, DVector3(1, 2, 3));
  EXPECT_EQ(w, DVector3(0.1f, 0.2f, 0.3f));
  // A quarter turn about y in the first three rows and the position (4, 5, 6) in the last one.
  const float mat[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 4, 5, 6, 1};
  body.SetMatrix(mat);
  float out[16];
  body.GetMatrix(out);
  for (int i = 0; i < 16; i++)
    EXPECT_NEAR(out[i], mat[i], 1e-6f) << i;
  EXPECT_EQ(world.GetKitWorld()->GetBodyCount(), 1);
  body.Destroy();
  EXPECT_EQ(world.GetKitWorld()->GetBodyCount(), 0);
  // Without a kit body the matrix comes back as identity instead of being left unset. The second
  // Destroy must do nothing, and so must the destructor that follows.
  body.GetMatrix(out);
  EXPECT_FLOAT_EQ(out[0], 1);
  body.Destroy();
}

}  // namespace
