// Box and sphere contacts against a tree: the world's filtered algorithm must give exactly the
// contact points of the kit's own convex-versus-mesh algorithm for bodies small enough to keep
// the kit's reach, and keeps contact points to 2 cm of the tree for larger ones.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/physkit/pkbody.h"
#include "platform/physkit/pkcollision.h"
#include "platform/physkit/pkworld.h"

namespace {

struct Point {
  float x, y, z, distance;
  bool operator<(const Point& o) const {
    return std::tie(x, y, z, distance) < std::tie(o.x, o.y, o.z, o.distance);
  }
};

std::vector<Point> Points(btCollisionDispatcher* d) {
  std::vector<Point> out;
  for (int i = 0; i < d->getNumManifolds(); i++) {
    const btPersistentManifold* m = d->getManifoldByIndexInternal(i);
    for (int k = 0; k < m->getNumContacts(); k++) {
      const btManifoldPoint& p = m->getContactPoint(k);
      out.push_back({p.m_positionWorldOnB.x(), p.m_positionWorldOnB.y(), p.m_positionWorldOnB.z(),
                     p.getDistance()});
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Every manifold's points in the manifold's order, each as the bits of what a contact holds:
// both bodies' points (local and world), the normal, the distance, the shapes' parts and its age.
std::vector<std::vector<uint32_t>> ManifoldBits(btCollisionDispatcher* d) {
  std::vector<std::vector<uint32_t>> out;
  for (int i = 0; i < d->getNumManifolds(); i++) {
    const btPersistentManifold* m = d->getManifoldByIndexInternal(i);
    for (int k = 0; k < m->getNumContacts(); k++) {
      const btManifoldPoint& p = m->getContactPoint(k);
      std::vector<uint32_t> bits = {uint32_t(i), uint32_t(k)};
      for (const btVector3* v : {&p.m_localPointA, &p.m_localPointB, &p.m_positionWorldOnA,
                                 &p.m_positionWorldOnB, &p.m_normalWorldOnB}) {
        for (int c = 0; c < 3; c++)
          bits.push_back(std::bit_cast<uint32_t>(v->m_floats[c]));
      }
      bits.push_back(std::bit_cast<uint32_t>(p.m_distance1));
      for (int n : {p.m_partId0, p.m_partId1, p.m_index0, p.m_index1, p.m_lifeTime})
        bits.push_back(uint32_t(n));
      out.push_back(bits);
    }
  }
  return out;
}

// A floor sloped 4 % along x, a ramp rising at 30 degrees beyond x = 2 and a wall at z = -1.5,
// each a few triangles, and small tiles near the wall: a body near them meets triangles of all of
// them in its bounds.
PkCollision* Scenery() {
  PkCollision* t = PkCollision::CreateTree();
  t->BeginTree();
  const float floor[12] = {-4, -0.16f, -4, -4, -0.16f, 4, 4, 0.16f, 4, 4, 0.16f, -4};
  const float ramp[12] = {2, 0.08f, -4, 2, 0.08f, 4, 5, 1.81f, 4, 5, 1.81f, -4};
  const float wall[12] = {-4, -1, -1.5f, 4, -1, -1.5f, 4, 3, -1.5f, -4, 3, -1.5f};
  for (const float* q : {floor, ramp, wall})
    t->AddFace(4, q, 12, 0);
  // Small tilted tiles above the floor beside the wall: a body coming near meets their bounds
  // one by one, not all at once like the large faces'.
  for (int i = 0; i < 8; i++) {
    const float x = 0.2f * float(i), y = 0.15f + 0.03f * float(i % 3),
                z = -1.2f + 0.07f * float(i % 4);
    const float tile[9] = {x, y, z, x + 0.15f, y + 0.05f, z, x, y - 0.04f, z + 0.15f};
    t->AddFace(3, tile, 12, 0);
  }
  t->EndTree(false);
  return t;
}

void Pose(std::mt19937& rng, float m[16]) {
  std::uniform_real_distribution<float> u(-1, 1);
  btQuaternion q(u(rng), u(rng), u(rng), u(rng) + 2);
  q.normalize();
  btTransform t(q, btVector3(1.5f + 2.0f * u(rng), 0.6f + 0.6f * u(rng), -0.8f + 0.6f * u(rng)));
  t.getOpenGLMatrix(m);
}

struct MeshContacts : ::testing::Test {
  void SetUp() override {
    world.reset(PkWorld::Create());
    ASSERT_NE(world, nullptr);
    PkCollision* tree = Scenery();
    treeBody = world->CreateBody(tree);
    tree->Release();
  }
  PkBody* AddBody(PkCollision* c) {
    PkBody* b = world->CreateBody(c);
    c->Release();
    b->SetMassMatrix(1, 0.2f, 0.2f, 0.2f);
    return b;
  }
  // The kit's own algorithm on the same shapes and places.
  std::vector<Point> KitPoints(const PkBody* body) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld kit(&dispatcher, &broadphase, &config);
    btCollisionObject a, b;
    a.setCollisionFlags(0);
    a.setCollisionShape(body->GetKitBody()->getCollisionShape());
    a.setWorldTransform(body->GetKitBody()->getWorldTransform());
    b.setCollisionShape(treeBody->GetKitBody()->getCollisionShape());
    b.setWorldTransform(treeBody->GetKitBody()->getWorldTransform());
    kit.addCollisionObject(&a);
    kit.addCollisionObject(&b);
    kit.performDiscreteCollisionDetection();
    std::vector<Point> out = Points(&dispatcher);
    kit.removeCollisionObject(&a);
    kit.removeCollisionObject(&b);
    return out;
  }
  // Moves the body along the path, a pose a step with the pair kept alive, and compares every
  // step's contact points and manifold count with the kit's own world; the count of steps the kit
  // found a contact in.
  template <class Path>
  int CompareAlongPath(PkBody* body, int steps, const Path& path) {
    // Moving, so that no contact is kept for a body at rest.
    const float v[3] = {1, 0, 0};
    body->SetVelocity(v);
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld kit(&dispatcher, &broadphase, &config);
    btCollisionObject a, b;
    a.setCollisionShape(body->GetKitBody()->getCollisionShape());
    b.setCollisionShape(treeBody->GetKitBody()->getCollisionShape());
    b.setWorldTransform(treeBody->GetKitBody()->getWorldTransform());
    kit.addCollisionObject(&a);
    kit.addCollisionObject(&b);
    int touching = 0;
    for (int i = 0; i < steps; i++) {
      float m[16];
      path(i).getOpenGLMatrix(m);
      body->SetMatrix(m);
      a.setWorldTransform(body->GetKitBody()->getWorldTransform());
      kit.performDiscreteCollisionDetection();
      const std::vector<Point> expected = Points(&dispatcher);
      const std::vector<Point> ours = WorldPoints();
      touching += !expected.empty();
      // Beyond the points' places: the same contacts in the same order, bit for bit, of the
      // same age.
      EXPECT_EQ(ManifoldBits(static_cast<btCollisionDispatcher*>(
                    world->GetDynamicsWorld()->getDispatcher())),
                ManifoldBits(&dispatcher))
          << "step " << i;
      // Once the body leaves the scenery's bounds its pair holds no manifold on either side.
      EXPECT_EQ(world->GetDynamicsWorld()->getDispatcher()->getNumManifolds(),
                dispatcher.getNumManifolds())
          << "step " << i;
      EXPECT_EQ(ours.size(), expected.size()) << "step " << i;
      if (::testing::Test::HasFailure()) break;
      for (size_t k = 0; k < expected.size(); k++) {
        EXPECT_EQ(ours[k].x, expected[k].x) << "step " << i;
        EXPECT_EQ(ours[k].y, expected[k].y) << "step " << i;
        EXPECT_EQ(ours[k].z, expected[k].z) << "step " << i;
        EXPECT_EQ(ours[k].distance, expected[k].distance) << "step " << i;
      }
    }
    kit.removeCollisionObject(&a);
    kit.removeCollisionObject(&b);
    return touching;
  }
  std::vector<Point> WorldPoints() {
    world->Update(0);
    return Points(static_cast<btCollisionDispatcher*>(world->GetDynamicsWorld()->getDispatcher()));
  }

  std::unique_ptr<PkWorld> world;
  PkBody* treeBody = nullptr;
};

TEST_F(MeshContacts, SmallBodiesGetTheKitsOwnContacts) {
  // Small enough that the kit's reach for them stays within 2 cm.
  struct Shape {
    const char* name;
    PkCollision* (*make)();
  };
  const Shape shapes[] = {
      {"box", [] { return PkCollision::CreateBox(0.6f, 0.3f, 0.4f, nullptr); }},
      {"sphere", [] { return PkCollision::CreateSphere(0.25f, 0.25f, 0.25f, nullptr); }},
  };
  for (const Shape& s : shapes) {
    PkBody* body = AddBody(s.make());
    std::mt19937 rng(7);
    int touching = 0;
    for (int i = 0; i < 400; i++) {
      float m[16];
      Pose(rng, m);
      body->SetMatrix(m);
      // A fresh pair each time, so that no point is kept from the last pose.
      world->GetDynamicsWorld()->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
          body->GetKitBody()->getBroadphaseHandle(), world->GetDynamicsWorld()->getDispatcher());
      const std::vector<Point> kit = KitPoints(body);
      const std::vector<Point> ours = WorldPoints();
      touching += !kit.empty();
      ASSERT_EQ(ours.size(), kit.size()) << s.name << " pose " << i;
      for (size_t k = 0; k < kit.size(); k++) {
        EXPECT_EQ(ours[k].x, kit[k].x) << s.name << " pose " << i;
        EXPECT_EQ(ours[k].y, kit[k].y) << s.name << " pose " << i;
        EXPECT_EQ(ours[k].z, kit[k].z) << s.name << " pose " << i;
        EXPECT_EQ(ours[k].distance, kit[k].distance) << s.name << " pose " << i;
      }
    }
    // The poses must reach the scenery often enough to mean something, and miss it too.
    EXPECT_GT(touching, 40) << s.name;
    EXPECT_LT(touching, 360) << s.name;
    world->DestroyBody(body);
  }
}

// A level tile and an upright one beside it: an unturned box's bounds lie as close to them as
// the box itself, so a triangle whose bounds come near is one the box soon touches.
PkCollision* LevelScenery() {
  PkCollision* t = PkCollision::CreateTree();
  t->BeginTree();
  const float level[12] = {-2, 0, -2, -2, 0, 2, 2, 0, 2, 2, 0, -2};
  const float upright[12] = {1.2f, -1, -2, 1.2f, -1, 2, 1.2f, 2, 2, 1.2f, 2, -2};
  for (const float* q : {level, upright})
    t->AddFace(4, q, 12, 0);
  t->EndTree(false);
  return t;
}

TEST_F(MeshContacts, AMovingBodyKeepsTheKitsContactsStepByStep) {
  // The pair lives on along the path, so contacts persist from step to step on both sides and
  // the pair's kept triangles serve many steps before the body leaves their box.
  // The last box sits turned and shifted in its body, so that the body's pose and the shape's
  // offset make the shape's pose between them.
  float offset[16];
  btTransform(btQuaternion(btVector3(1, 0.4f, -0.7f).normalized(), 0.6f),
              btVector3(0.1f, -0.07f, 0.2f))
      .getOpenGLMatrix(offset);
  const std::pair<const char*, PkCollision* (*)(const float*)> shapes[] = {
      {"box", [](const float*) { return PkCollision::CreateBox(0.6f, 0.3f, 0.4f, nullptr); }},
      {"sphere",
       [](const float*) { return PkCollision::CreateSphere(0.25f, 0.25f, 0.25f, nullptr); }},
      {"offset box", [](const float* m) { return PkCollision::CreateBox(0.6f, 0.3f, 0.4f, m); }},
  };
  for (const auto& [kind, make] : shapes) {
    PkBody* body = AddBody(make(offset));
    // Along x from the floor up the ramp, bobbing through the floor, swinging into the wall and
    // turning, out past the scenery's end at x = 5 (where the pair drops its contacts) and back.
    const int touching = CompareAlongPath(body, 2000, [](int i) {
      const float s = float(i) * 0.004f;
      const btQuaternion q(btVector3(0.3f, 1, 0.2f).normalized(), 0.9f * s);
      return btTransform(
          q, btVector3(-1 + std::fmin(s, 13 - s), 0.05f + 0.25f * std::sin(3 * s) + 0.3f * s,
                       -0.9f + 0.45f * std::sin(2 * s)));
    });
    EXPECT_GT(touching, 150) << kind;
    EXPECT_LT(touching, 1350) << kind;
    world->DestroyBody(body);
  }
}

TEST_F(MeshContacts, AnUnturnedBoxKeepsTheKitsContactsAsItClosesIn) {
  world->DestroyBody(treeBody);
  PkCollision* tree = LevelScenery();
  treeBody = world->CreateBody(tree);
  tree->Release();
  PkBody* body = AddBody(PkCollision::CreateBox(0.6f, 0.3f, 0.4f, nullptr));
  // Down onto the level tile a millimetre a step, into it and up again, twice, while drifting
  // into the upright one: each comes into reach only after many steps of closing in.
  const int touching = CompareAlongPath(body, 1000, [](int i) {
    const float y = 0.13f + 0.25f * std::fabs(float(i % 500) / 250 - 1);
    return btTransform(btQuaternion::getIdentity(), btVector3(-0.6f + 0.0015f * float(i), y, 0));
  });
  EXPECT_GT(touching, 50);
  EXPECT_LT(touching, 950);
  world->DestroyBody(body);
}

TEST_F(MeshContacts, ABodySinkingOntoTheSlopesKeepsTheKitsContacts) {
  // Slowly down onto the sloped floor and the ramp, whose bounds the body's meet long before it
  // touches them, turning all the while: the planes keep the triangles apart by less every step,
  // until one reaches. The last box mostly tips over, so that its corners close in by turning.
  struct Case {
    const char* kind;
    PkCollision* (*make)();
    btVector3 axis;
    float turn, sink, travel;  // per step: rad, m, m
  };
  const Case cases[] = {
      {"box", [] { return PkCollision::CreateBox(0.6f, 0.3f, 0.4f, nullptr); },
       btVector3(0.2f, 1, 0.5f), 0.0015f, 0.0009f, 0.0012f},
      {"sphere", [] { return PkCollision::CreateSphere(0.25f, 0.25f, 0.25f, nullptr); },
       btVector3(0.2f, 1, 0.5f), 0.0015f, 0.0009f, 0.0012f},
      {"tipping box", [] { return PkCollision::CreateBox(0.9f, 0.2f, 0.5f, nullptr); },
       btVector3(0, 0, 1), 0.004f, 0.0003f, 0},
  };
  for (const Case& c : cases) {
    PkBody* body = AddBody(c.make());
    const int touching = CompareAlongPath(body, 1200, [&c](int i) {
      const float s = float(i % 600);
      const btQuaternion q(c.axis.normalized(), 0.3f + c.turn * s);
      return btTransform(q, btVector3(1.2f + c.travel * float(i), 0.62f - c.sink * s, 0.4f));
    });
    EXPECT_GT(touching, 100) << c.kind;
    EXPECT_LT(touching, 1100) << c.kind;
    world->DestroyBody(body);
  }
}

TEST_F(MeshContacts, ACarSizedBoxKeepsContactsWithinTwoCentimetres) {
  // A car's body box; the scenery's floor lies 0.16 m lower at x = -4 than at 4.
  PkBody* body = AddBody(PkCollision::CreateBox(1.72f, 1.12f, 3.8f, nullptr));
  struct Case {
    float gap;
    bool contact;
  };
  for (const Case& c : {Case{0.04f, false}, Case{0.025f, false}, Case{0.015f, true},
                        Case{0.005f, true}, Case{-0.003f, true}}) {
    float m[16];
    for (int i = 0; i < 16; i++)
      m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    // Level over x = 0, where the floor rises 4 cm per metre: the gap is the height of the
    // box's lower edge at x = 0.86 above the floor there.
    const float floorUnderEdge = 0.04f * 0.86f;
    m[13] = 0.56f + floorUnderEdge + c.gap;
    m[14] = 1.5f;
    body->SetMatrix(m);
    const std::vector<Point> ours = WorldPoints();
    EXPECT_EQ(!ours.empty(), c.contact) << "gap " << c.gap;
    for (const Point& p : ours)
      EXPECT_LE(p.distance, 0.02f) << "gap " << c.gap;
  }
}

}  // namespace
