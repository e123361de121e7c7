// The demo track as the simulator loads it (textured models need a GL context): its tables, the
// collision cache, and ground height, normal and surface under the whole road agreeing with the
// road model itself; the collision holding the triangles the painter draws.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "naxo/app/qapp.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qrect.h"
#include "physics/pnewtonworld.h"
#include "sim/track/ranimated.h"
#include "sim/track/rmovablebodylist.h"
#include "sim/track/rsurfacetype.h"
#include "sim/track/rtrackvrml.h"
#include "testsupport/appwindow.h"
#include "testsupport/primitivecount.h"
#include "testsupport/tempdir.h"
#include "tracktestutil.h"
#include "world/worldscene.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/texture/dglobal.h"

namespace {

// Nearest hit of the vertical ray through (x, z) on the model's triangles, from either side.
bool MeshHeight(const DGeode* model, float x, float z, float* y, DVector3* normal) {
  bool found = false;
  float best = 1e9f;
  for (int g = 0; g < model->GetGeobCount(); g++) {
    const DGeob* geob = model->GetGeob(g);
    const float* v = geob->GetVertices();
    const std::uint16_t* idx = geob->GetIndices();
    for (int i = 0; i + 2 < geob->GetIndexCount(); i += 3) {
      const float* a = v + 3 * idx[i];
      const float* b = v + 3 * idx[i + 1];
      const float* c = v + 3 * idx[i + 2];
      const float d = (b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2]);
      if (std::fabs(d) < 1e-9f) continue;
      const float wb = ((x - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (z - a[2])) / d;
      const float wc = ((b[0] - a[0]) * (z - a[2]) - (x - a[0]) * (b[2] - a[2])) / d;
      if (wb < -1e-5f || wc < -1e-5f || wb + wc > 1 + 1e-5f) continue;
      const float h = a[1] + wb * (b[1] - a[1]) + wc * (c[1] - a[1]);
      if (std::fabs(h) < best || !found) {
        best = std::fabs(h);
        *y = h;
        DVector3 n;
        n.Cross(DVector3(b[0] - a[0], b[1] - a[1], b[2] - a[2]),
                DVector3(c[0] - a[0], c[1] - a[1], c[2] - a[2]));
        n.Normalize();
        *normal = n;
        found = true;
      }
    }
  }
  return found;
}

class DemoTrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "tracktest", 32, 32), nullptr);
    zqGetDGlobal();
    // A copy of the demo track, so that the collision cache is written here.
    MakeDirs("data/tracks");
    std::filesystem::copy(std::string(TOVIK_SOURCE_DIR) + "/data/tracks/tovik_ring",
                          "data/tracks/tovik_ring", std::filesystem::copy_options::recursive);
    std::filesystem::remove_all("data/tracks/tovik_ring/cache");
  }
  void TearDown() override {
    track.reset();
    delete app;
  }
  void Load() {
    track = std::make_unique<RTrackVRML>();
    track->SetName("tovik_ring");
    track->SetPhysicsWorld(&world);
    ASSERT_TRUE(track->Load());
  }
  const RTrackNode* Node(const char* name) const {
    for (int i = 0; i < track->GetNodeCount(); i++)
      if (track->GetNode(i)->name == name) return track->GetNode(i);
    return nullptr;
  }

  TempDir dir;
  QApp* app = nullptr;
  PNewtonWorld world;
  std::unique_ptr<RTrackVRML> track;
};

TEST_F(DemoTrackTest, LoadsWithItsTables) {
  TrackMessages log;
  Load();
  EXPECT_STREQ(track->GetID().cstr(), "tovik_ring");
  // Road, kerbs, verges, the flag's pole and the five animated objects (three cones, the
  // barrier and the flag).
  EXPECT_EQ(track->GetNodeCount(), 9);
  ASSERT_EQ(track->GetMovableBodies()->GetCount(), 5);
  EXPECT_EQ(track->GetMovableBodies()->Get(3)->GetType(), RAnimated::TYPE_PHY);
  EXPECT_EQ(track->GetMovableBodies()->Get(4)->GetType(), RAnimated::TYPE_ANIBONE);
  EXPECT_EQ(log.Count("can't load"), 0);
  EXPECT_EQ(track->GetSurfaceTypeCount(), 3);
  EXPECT_GT(track->GetSplines().GetLineCount(), 500);
  EXPECT_GT(track->GetTrackLength(), 3000);
  EXPECT_LT(track->GetTrackLength(), 5000);
  EXPECT_EQ(track->GetGridPosCount(), 50);
  EXPECT_EQ(track->GetPitPosCount(), 4);
  EXPECT_EQ(track->GetTimeLineCount(), 3);
  EXPECT_EQ(track->GetTriggerLineCount(), 1);
  EXPECT_EQ(track->GetSpecialValues().trackCamCount, 3);
  EXPECT_EQ(log.Count("Track contains"), 0);
  EXPECT_EQ(log.Count("No surfaces found"), 0);
  // Grid places stand on the road: the middle of the road is under the first.
  RTrackHit hit;
  const DVector3 p = track->GetGridPos(0).from;
  track->RayCast(p + DVector3(0, 2, 0), DVector3(0, -6, 0), &hit);
  ASSERT_TRUE(hit.found);
  EXPECT_EQ(hit.surface->type, RSurfaceType::ROAD);
  DVector3 middle[2];
  ASSERT_TRUE(track->GetSplinePosition(100, middle, 0.5f));
  RTrackHit mid;
  track->RayCast(middle[0] + DVector3(0, 2, 0), DVector3(0, -6, 0), &mid);
  EXPECT_NEAR(mid.u, 0.5f, 0.01f);
}

// Without the hand-off the scene kept its black default fog, which is also the sky's colour.
TEST_F(DemoTrackTest, FogAndAtmosphereGoToTheScene) {
  WorldScene scene;
  track = std::make_unique<RTrackVRML>();
  track->SetName("tovik_ring");
  track->SetPhysicsWorld(&world);
  track->SetWorldScene(&scene);
  ASSERT_TRUE(track->Load());
  const WorldFog& fog = scene.GetFog();
  const float colour[4] = {0.7f, 0.75f, 0.8f, 1};
  for (int i = 0; i < 4; i++)
    EXPECT_FLOAT_EQ(fog.colour[i], colour[i]) << i;
  EXPECT_FLOAT_EQ(fog.density, 0.0005f);
  EXPECT_EQ(fog.mode, GL_EXP);
  EXPECT_FLOAT_EQ(scene.GetAtmosphere().exposure, 1);
  EXPECT_FLOAT_EQ(scene.GetAtmosphere().sunIntensity, 1);
  track.reset();
}

TEST_F(DemoTrackTest, CollisionCacheIsWrittenOnceThenRead) {
  Load();
  EXPECT_FALSE(track->IsCollisionFromCache());
  const std::string cache = "data/tracks/tovik_ring/cache/trackcollision.bin";
  const auto written = std::filesystem::last_write_time(cache);
  Load();
  EXPECT_TRUE(track->IsCollisionFromCache());
  EXPECT_EQ(std::filesystem::last_write_time(cache), written);
  EXPECT_GT(track->GetCollisionFaceCount(), 0);
}

// The track's collision takes the same triangles from each mesh that the painter sends to
// OpenGL: a burst that counts its indices differently on either side would leave a road that is
// drawn but falls through, or collides where nothing is seen.
TEST_F(DemoTrackTest, CollisionHoldsTheTrianglesThePainterDraws) {
  Load();
  long drawn = 0;
  int colliding = 0;
  for (int i = 0; i < track->GetNodeCount(); i++) {
    RTrackNode* node = track->GetNode(i);
    if (!node->model || !(node->flags & (RTrackNode::FLAG_COLLIDE | RTrackNode::FLAG_SURFACE)))
      continue;
    colliding++;
    DGeode* model = node->model.get();
    const long n = tsCountPrimitives([&] {
      for (int g = 0; g < model->GetGeobCount(); g++)
        model->GetGeob(g)->Paint();
    });
    ASSERT_GE(n, 0) << "no primitive queries";
    long all = 0;
    for (int g = 0; g < model->GetGeobCount(); g++)
      all += model->GetGeob(g)->GetIndexCount() / 3;
    EXPECT_EQ(n, all) << node->name.cstr() << ": every triangle is drawn";
    drawn += n;
  }
  EXPECT_GE(colliding, 3);  // road, kerbs, verges
  const int tree = CountTreeTriangles(track->GetAABBTree());
  EXPECT_EQ(tree - track->GetSplines().GetTriangleCount(), drawn);
}

TEST_F(DemoTrackTest, GroundAgreesWithTheRoadModel) {
  Load();
  const RTrackNode* road = Node("road");
  ASSERT_NE(road, nullptr);
  const RSplineRep& sp = track->GetSplines();
  RTrackHit hit;  // one record, as a wheel keeps it
  int checked = 0;
  for (int i = 0; i < sp.GetLineCount(); i++) {
    const RSplineLine& a = *sp.GetLine(i);
    const RSplineLine& b = *sp.GetLine((i + 1) % sp.GetLineCount());
    for (float u : {0.05f, 0.3f, 0.5f, 0.7f, 0.95f}) {
      const DVector3 p =
          (a.cp0 * (1 - u) + a.cp1 * u) * 0.5f + (b.cp0 * (1 - u) + b.cp1 * u) * 0.5f;
      track->RayCast(p + DVector3(0, 2, 0), DVector3(0, -4, 0), &hit);
      float y = 0;
      DVector3 n;
      ASSERT_TRUE(MeshHeight(road->model.get(), p.x, p.z, &y, &n)) << i;
      ASSERT_TRUE(hit.found) << i;
      EXPECT_NEAR(hit.position.y, y, 0.03f) << "line " << i << " u " << u;
      EXPECT_GT(hit.normal.Dot(n), 0.995f) << "line " << i << " u " << u;
      EXPECT_LT(std::hypot(hit.position.x - p.x, hit.position.z - p.z), 0.15f) << i;
      ASSERT_NE(hit.surface, nullptr);
      EXPECT_EQ(hit.surface->type, RSurfaceType::ROAD) << i;
      checked++;
    }
    // Beside the road: grass or kerb, never road.
    const DVector3 side = a.cp0 + (a.cp0 - a.cp1) * (8.0f / 12.0f);
    RTrackHit off;
    track->RayCast(side + DVector3(0, 3, 0), DVector3(0, -6, 0), &off);
    ASSERT_TRUE(off.found) << i;
    EXPECT_EQ(off.surface->type, RSurfaceType::GRASS) << i;
  }
  EXPECT_GT(checked, 2500);
}

// The same bits in every field a cast fills in (NaN included).
bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
bool SameBits(const DVector3& a, const DVector3& b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}
bool SameHit(const RTrackHit& a, const RTrackHit& b) {
  return a.found == b.found && a.flags == b.flags && SameBits(a.position, b.position) &&
         SameBits(a.normal, b.normal) && SameBits(a.lateral, b.lateral) &&
         SameBits(a.tangent, b.tangent) && SameBits(a.distance, b.distance) && SameBits(a.t, b.t) &&
         SameBits(a.u, b.u) && SameBits(a.v, b.v) && a.material == b.material &&
         a.surface == b.surface && a.splineTriangle == b.splineTriangle &&
         a.lastTriangle == b.lastTriangle && a.startNode == b.startNode;
}

// A wheel's record answers its next cast from the triangle it hit last when it can; that answer
// must be the one the walk through the tree gave for the same ray, to the bit: along wheel paths
// across the whole road (tilted rays, as a leaning car casts them) and for rays anywhere.
TEST_F(DemoTrackTest, KeptTriangleAnswersAsTheWalkDid) {
  Load();
  int road = 0, rays = 0;
  auto check = [&](const DVector3& origin, const DVector3& ray) {
    RTrackHit walked;
    track->RayCast(origin, ray, &walked);
    RTrackHit kept = walked;
    track->RayCast(origin, ray, &kept);
    rays++;
    road += walked.found && (walked.flags & RTrackHit::FLAG_SPLINE) && walked.material;
    return SameHit(walked, kept);
  };
  for (float d = 0; d < track->GetTrackLength(); d += 1.7f)
    for (float lateral = -0.2f; lateral <= 1.2f; lateral += 0.1f) {
      DVector3 p[2];
      ASSERT_TRUE(track->GetSplinePosition(d, p, lateral));
      const DVector3 ray(0.05f * std::sin(d), -2, 0.05f * std::cos(d * 0.7f));
      ASSERT_TRUE(check(p[0] + DVector3(0, 0.8f, 0), ray)) << d << " " << lateral;
    }
  const DVector3 lo = track->GetTrackBoxMin() * (1 / 1.5f),
                 hi = track->GetTrackBoxMax() * (1 / 1.5f);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> x(lo.x, hi.x), z(lo.z, hi.z), y(-2, 4), unit(-1, 1);
  for (int i = 0; i < 20000; i++) {
    const DVector3 origin(x(random), y(random), z(random));
    const DVector3 ray(unit(random), unit(random) - 1.5f, unit(random));
    ASSERT_TRUE(check(origin, ray * (1 + 3 * (unit(random) + 1)))) << i;
  }
  // Most of the wheel paths are on the road, where the kept triangle answers.
  EXPECT_GT(road, rays / 4);
}

// A road hit is the road's edges of its own line at the (u, v) it reports, after the Newton
// step: its lateral and tangent are the edge samples there, to the bit, and so is its point
// where the road is flat across (no elevation) and the point comes from the edges.
TEST_F(DemoTrackTest, RoadHitIsItsLinesEdgesAtItsPlace) {
  Load();
  const RSplineRep& sp = track->GetSplines();
  ASSERT_FALSE(sp.UsesMeshHits());
  int checked = 0;
  RTrackHit kept;
  for (float d = 0; d < track->GetTrackLength(); d += 0.9f)
    for (float lateral = 0.05f; lateral <= 0.95f; lateral += 0.15f) {
      DVector3 p[2];
      ASSERT_TRUE(track->GetSplinePosition(d, p, lateral));
      const DVector3 ray(0.04f * std::sin(d), -2, 0.04f * std::cos(d * 0.7f));
      RTrackHit fresh;
      for (RTrackHit* hit : {&kept, &fresh}) {
        track->RayCast(p[0] + DVector3(0, 0.8f, 0), ray, hit);
        if (hit->found && (hit->flags & RTrackHit::FLAG_SPLINE)) {
          const int n = hit->splineTriangle / 2;
          DVector3 left, right, tangent;
          ASSERT_TRUE(sp.SampleEdges(n, hit->v, &left, &right, &tangent)) << d;
          EXPECT_TRUE(SameBits(hit->lateral, right - left)) << d << " " << lateral;
          EXPECT_TRUE(SameBits(hit->tangent, tangent)) << d << " " << lateral;
          if (sp.GetLine(n)->elevation <= 0) {
            EXPECT_TRUE(SameBits(hit->position, left + (right - left) * hit->u)) << d;
          }
          checked++;
        }
      }
    }
  EXPECT_GT(checked, 1000);
}

TEST_F(DemoTrackTest, ShaderTemplateMatchesGolden) {
  Load();
  {
    QFile out("track_template.shd", QFile::WRITE);
    ASSERT_TRUE(track->GenerateShaderFile(&out));
  }
  EXPECT_EQ(TempDir::ReadFile("track_template.shd"),
            TempDir::ReadFile(std::string(TOVIK_TEST_DATA) + "/tovik_ring.shd"));
}

}  // namespace
