// The track's geometry: geometry.ini objects, surfaces bound by pattern, the geometry.ini writer,
// the collision tree with its cache, and the wheel ray casts on mesh and spline triangles.
#include "sim/track/rmotionplugin.h"
#include "sim/track/rtrackvrml.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "naxo/core/qarchive.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "physics/pnewtonworld.h"
#include "sim/track/rsurfacetype.h"
#include "sim/track/rtrackground.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/tempdir.h"
#include "tracktestutil.h"
#include "zq/model/daabbtree.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/shader/dshader.h"
#include "zq/texture/dglobal.h"

namespace {

const char* kTrackIni = "track.name=Geo\ntrack.id=geo\ntrack.version=050\n";

long MTimeNs(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  return long(st.st_mtim.tv_sec) * 1000000000L + st.st_mtim.tv_nsec;
}

class GeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zqGetDGlobal()->textureDefaults.libFlags &= ~DGlobal::LIB_LOAD_TEXTURES;
    folder = MakeTrackFolder("g", IniText(kTrackIni));
    // A 100 x 100 road at height 0 and a wall quad far away.
    ASSERT_TRUE(WriteQuadModel(folder + "/road.dof", "asphalt01", -50, -50, 50, 50, 0));
    ASSERT_TRUE(WriteQuadModel(folder + "/grass.dof", "grass_a", 60, 0, 70, 10, 1));
  }
  // Writes geometry.ini and special.ini (flat form) and loads a fresh track.
  bool Load(const std::string& geometry, const std::string& special = "tcam.count=1\n",
            const std::string& spline = "") {
    TempDir::WriteFile(folder + "/geometry.ini", IniText(geometry));
    TempDir::WriteFile(folder + "/special.ini", IniText(special));
    if (!spline.empty()) TempDir::WriteFile(folder + "/spline.ini", IniText(spline));
    track = std::make_unique<RTrackVRML>();
    track->SetName("g");
    track->SetMainIni(&mainIni);
    track->SetPhysicsWorld(&world);
    return track->Load();
  }
  const char* kTwoObjects = "objects.road.file=road.dof\nobjects.grass.file=grass.dof\n";

  TempDir dir;
  std::string folder;
  QInfo mainIni{"main.ini", QInfo::QUIET};
  PNewtonWorld world;
  std::unique_ptr<RTrackVRML> track;
};

TEST_F(GeometryTest, ObjectsEnterWithFlagsAndLevelsOfDetail) {
  TrackMessages log;
  ASSERT_TRUE(
      Load("objects.lod0_z=100\nobjects.lod1_z=300\n"
           "objects.road.file= \tROAD.dof \r\n"
           "objects.road.lod1_z=500\n"
           "objects.grass.file=grass.dof\nobjects.grass.flags=15\n"
           "objects.grass2.file=grass.dof\nobjects.grass2.flags=0x30a\n"
           "objects.bad.file=my road.dof\n"
           "objects.empty.file=\n"
           "objects.gone.file=missing.dof\n"));
  ASSERT_EQ(track->GetNodeCount(), 3);
  const RTrackNode* road = track->GetNode(0);
  EXPECT_STREQ(road->file.cstr(), "road.dof");
  EXPECT_STREQ(road->name.cstr(), "road");
  EXPECT_EQ(road->flags, 6);
  EXPECT_FLOAT_EQ(road->lodDistance[0], 100);
  EXPECT_FLOAT_EQ(road->lodDistance[1], 500);
  EXPECT_TRUE(road->hasBoundingBox);
  EXPECT_TRUE(road->transformName.IsEmpty());
  EXPECT_NEAR(road->radius, 70.71f, 0.01f);
  const RTrackNode* grass = track->GetNode(1);
  EXPECT_EQ(grass->flags, 15);
  EXPECT_FLOAT_EQ(grass->lodDistance[1], 300);
  EXPECT_FALSE(grass->hasBoundingBox);
  EXPECT_STREQ(grass->transformName.cstr(), "tf_track");
  EXPECT_STREQ(track->GetNode(2)->transformName.cstr(), "tf_track");
  EXPECT_EQ(log.Count("Geometry.ini objects.bad.file (my road.dof) contains a space, not allowed! "
                      "Object may not be visible."),
            1);
  EXPECT_EQ(log.Count("RTrack: can't load data/tracks/g/missing.dof into scene graph"), 1);
  // Track geometry marks on the models.
  EXPECT_EQ(road->model->GetModelFlags() & 6, 6);
  EXPECT_EQ(road->model->GetMaterial(0)->GetFlags() & 6, 6);
}

TEST_F(GeometryTest, ModelsComeFromTheTrackArchive) {
  {
    QArchive ar((folder + "/track.ar").c_str(), QArchive::CREATE);
    ASSERT_TRUE(ar.IsOpen());
    ASSERT_TRUE(ar.AddFile((folder + "/grass.dof").c_str(), "grass.dof"));
  }
  QRemoveFile((folder + "/grass.dof").c_str());
  ASSERT_TRUE(Load(kTwoObjects));
  ASSERT_NE(track->GetArchive(), nullptr);
  ASSERT_EQ(track->GetNodeCount(), 2);
  EXPECT_STREQ(track->GetNode(1)->model->GetMaterial(0)->GetName().cstr(), "grass_a");
}

TEST_F(GeometryTest, ObjectFlags) {
  TempDir::WriteFile("o.ini", IniText("objects.a.file=x\nobjects.b.flags=7\nobjects.b.movable=1\n"
                                      "objects.c.flags=1\n"));
  QInfo info("o.ini");
  EXPECT_EQ(RTrackVRML::ReadObjectFlags(&info, "objects.a"), 6);
  EXPECT_EQ(RTrackVRML::ReadObjectFlags(&info, "objects.b"), 0x401);
  EXPECT_EQ(RTrackVRML::ReadObjectFlags(&info, "objects.c"), 1);
}

TEST_F(GeometryTest, MotionPluginsOnlyByPlainName) {
  struct Case {
    const char* name;
    bool plain;
  } cases[] = {{"wave", true}, {"../wave", false}, {"a/b", false}, {"a\\b", false},
               {"..", false},  {"", false},        {"c:x", false}, {"wave_2", true}};
  for (const Case& c : cases)
    EXPECT_EQ(RTrackVRML::IsPlainPluginName(c.name), c.plain) << c.name;
  TrackMessages log;
  ASSERT_TRUE(Load("objects.road.file=road.dof\nobjects.road.motion=../../tmp/evil\n"));
  ASSERT_EQ(track->GetNodeCount(), 1);
  EXPECT_EQ(track->GetNode(0)->motionPlugin, nullptr);
  EXPECT_EQ(log.Count("can't load motion plugin 'data/plugins/motion/../../tmp/evil.so'"), 1);
}

TEST_F(GeometryTest, MotionPluginsLoadFromTheProgramsFolderOnlyWhenEnabled) {
  std::filesystem::create_directories("data/plugins/motion");
  std::filesystem::copy_file(TOVIK_TEST_MOTION_PLUGIN, "data/plugins/motion/testmotion.so");
  const char* geometry = "objects.road.file=road.dof\nobjects.road.motion=testmotion\n";
  {
    TrackMessages log;
    ASSERT_TRUE(Load(geometry));
    EXPECT_EQ(track->GetNode(0)->motionPlugin, nullptr);
    EXPECT_EQ(log.Count("not loaded (plugins.motion.enable is off)"), 1);
  }
  mainIni.SetString("plugins.motion.enable", "1");
  ASSERT_TRUE(Load(geometry));
  RTrackNode* node = track->GetNode(0);
  ASSERT_NE(node->motionPlugin, nullptr);
  // Each call is timed: elapsed is the previous call's time minus this one's.
  track->RunMotionPlugins(5000);
  EXPECT_EQ(node->motionPlugin->GetElapsed(), -5000);
  track->RunMotionPlugins(5010);
  EXPECT_EQ(node->motionPlugin->GetElapsed(), -10);
  EXPECT_EQ(node->motionPlugin->GetLastTime(), 5010);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(node->motionRecord[0]), 2u);
  EXPECT_EQ(node->motionRecord[1], node->motionPlugin.get());
  EXPECT_EQ(node->motionRecord[2], node->model.get());
}

TEST_F(GeometryTest, SurfacesBindByPattern) {
  struct Case {
    const char* special;
    bool loads;
    int count;
    int roadKind, grassKind;  // -1: unbound
  } cases[] = {
      {"", true, 1, RSurfaceType::ROAD, RSurfaceType::ROAD},
      {"surfaces.a.type=Gravel\nsurfaces.a.pattern=grass*\n", true, 1, -1, RSurfaceType::GRAVEL},
      {"surfaces.a.type=tarmac\nsurfaces.a.pattern=*\n", false, 1, RSurfaceType::ROAD,
       RSurfaceType::ROAD},
      {"surfaces.a.type=road\nsurfaces.a.pattern=*\nsurfaces.b.type=kerb\nsurfaces.b.pattern=!asph*"
       "\n",
       true, 2, RSurfaceType::ROAD, RSurfaceType::KERB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.special);
    TrackMessages log;
    EXPECT_EQ(Load(kTwoObjects, std::string("tcam.count=1\n") + c.special), c.loads);
    EXPECT_EQ(track->GetSurfaceTypeCount(), c.count);
    if (!c.loads) {
      EXPECT_EQ(log.Count("RTrack:LoadSurfaceTypes(); type 'tarmac' not recognized"), 1);
      continue;
    }
    // The surface under a point of each model.
    RTrackHit hit;
    track->RayCast(DVector3(0, 5, 0), DVector3(0, -10, 0), &hit);
    if (c.roadKind < 0) {
      // Unbound: the cast falls back to the first surface type.
      EXPECT_EQ(hit.surface, track->GetSurfaceType(0));
    } else {
      ASSERT_NE(hit.surface, nullptr);
      EXPECT_EQ(hit.surface->type, c.roadKind);
    }
    RTrackHit g;
    track->RayCast(DVector3(65, 5, 5), DVector3(0, -10, 0), &g);
    ASSERT_NE(g.surface, nullptr);
    EXPECT_EQ(g.surface->type, c.grassKind);
  }
}

// Every wheel keeps its own record: a cast of one wheel leaves another wheel's surface and
// last-triangle cache as they were.
TEST_F(GeometryTest, WheelsKeepTheirOwnHitRecords) {
  ASSERT_TRUE(Load(kTwoObjects,
                   "tcam.count=1\nsurfaces.a.type=road\nsurfaces.a.pattern=*\n"
                   "surfaces.b.type=kerb\nsurfaces.b.pattern=!asph*\n"));
  RTrackGround ground(track.get());
  RGroundHit onRoad, onGrass;
  EXPECT_EQ(ground.GetRecord(&onRoad), nullptr);
  for (int step = 0; step < 3; step++) {
    ASSERT_TRUE(ground.CastRay(DVector3(0, 5, 0), DVector3(0, -1, 0), 10, &onRoad));
    ASSERT_TRUE(ground.CastRay(DVector3(65, 5, 5), DVector3(0, -1, 0), 10, &onGrass));
    ASSERT_NE(onRoad.surface, nullptr);
    ASSERT_NE(onGrass.surface, nullptr);
    EXPECT_EQ(onRoad.surface->type, RSurfaceType::ROAD) << step;
    EXPECT_EQ(onGrass.surface->type, RSurfaceType::KERB) << step;
  }
  const RTrackHit* road = ground.GetRecord(&onRoad);
  const RTrackHit* grass = ground.GetRecord(&onGrass);
  ASSERT_NE(road, nullptr);
  ASSERT_NE(grass, nullptr);
  EXPECT_NE(road->lastTriangle, nullptr);
  EXPECT_NE(grass->lastTriangle, nullptr);
  EXPECT_NE(road->lastTriangle, grass->lastTriangle);
  // The wheels' order changes (a car leaves, another joins): every caller still gets its own.
  const RGroundSurface* roadSurface = onRoad.surface;
  RGroundHit joined;
  const std::vector<std::vector<RGroundHit*>> orders = {
      {&onGrass, &onRoad}, {&joined, &onRoad, &onGrass}, {&onRoad, &joined}, {&onGrass}};
  for (const auto& order : orders)
    for (RGroundHit* h : order) {
      const bool grassSide = h != &onRoad;
      ASSERT_TRUE(ground.CastRay(grassSide ? DVector3(65, 5, 5) : DVector3(0, 5, 0),
                                 DVector3(0, -1, 0), 10, h));
      EXPECT_EQ(h->surface->type, grassSide ? RSurfaceType::KERB : RSurfaceType::ROAD);
    }
  EXPECT_EQ(onRoad.surface, roadSurface);
  EXPECT_EQ(ground.GetRecord(&onRoad), road);
  EXPECT_EQ(ground.GetRecord(&onGrass), grass);
  ASSERT_NE(ground.GetRecord(&joined), nullptr);
  EXPECT_EQ(ground.GetRecord(&joined)->lastTriangle, grass->lastTriangle);
}

TEST_F(GeometryTest, SurfaceKeys) {
  TrackMessages log;
  std::string sp =
      "tcam.count=1\n"
      "surfaces.s.type=grass\nsurfaces.s.grip_factor=0.6\nsurfaces.s.skid_sound=0\n"
      "surfaces.s.road_noise_frequency=10 20\nsurfaces.s.road_noise_amplitude=0.1 0.2 0.3\n"
      "surfaces.s.dust_color=0.1 0.2 0.3\nsurfaces.s.pattern=nothing*\n"
      "surfaces.t.type=road\nsurfaces.t.skidmark=0\nsurfaces.t.pattern=*\n";
  for (int i = 0; i < 50; i++)
    sp += "surfaces.x" + std::to_string(i) + ".type=road\nsurfaces.x" + std::to_string(i) +
          ".pattern=*\n";
  ASSERT_TRUE(Load(kTwoObjects, sp));
  EXPECT_EQ(track->GetSurfaceTypeCount(), 50);
  EXPECT_EQ(log.Count("RTrack:LoadSurfaceTypes(); max (50) reached"), 1);
  const RSurfaceType* s = track->GetSurfaceType(0);
  EXPECT_EQ(s->type, RSurfaceType::GRASS);
  EXPECT_FLOAT_EQ(s->gripFactor, 0.6f);
  EXPECT_EQ(s->flags, RSurfaceType::FLAG_NO_SKID_SOUND);
  EXPECT_EQ(track->GetSurfaceType(1)->flags, RSurfaceType::FLAG_NO_SKID_MARKS);
  EXPECT_EQ(s->noiseOctaves, 2);
  EXPECT_FLOAT_EQ(s->noiseAmplitude[1], 0.2f);
  EXPECT_FLOAT_EQ(s->dustColor[2], 0.3f);
  EXPECT_EQ(log.Count("Surfacetype 0 road_noise_frequency and road_noise_amplitude don't have the "
                      "same parameter count."),
            1);
  EXPECT_EQ(log.Count("No surfaces found that match pattern 'nothing*'"), 1);
  EXPECT_STREQ(RSurfaceType::SurfaceTypeName(9), "sand");
  EXPECT_STREQ(RSurfaceType::SurfaceTypeName(10), "unknownsurf");
}

// The geometry list and the collision cache, written under a file-size limit (the signal
// ending the writer, or the write failing): the old geometry list stays whole, and the cache
// is either the old one with its key or no trusted cache at all.
TEST_F(GeometryTest, WritesCutShortKeepTheOldFiles) {
  const std::string geometry = folder + "/geometry.ini";
  const std::string cache = folder + "/cache/trackcollision.bin";
  const std::string key = folder + "/cache/trackcollision.key";
  ASSERT_TRUE(Load(kTwoObjects));
  const std::string oldGeometry = TempDir::ReadFile(geometry);
  const std::string oldCache = TempDir::ReadFile(cache);
  ASSERT_FALSE(oldCache.empty());
  // Another object makes the saved list differ from the file, and the cache stale.
  ASSERT_TRUE(WriteQuadModel(folder + "/wall.dof", "asphalt01", 0, 0, 1, 1, 5));
  for (FileSizeCut cut : {FileSizeCut::SIGNAL_ENDS_PROCESS, FileSizeCut::WRITE_FAILS}) {
    EXPECT_NE(RunWithFileSizeLimit(30, cut, [&] { return track->Save(); }), 0);
    EXPECT_EQ(TempDir::ReadFile(geometry), oldGeometry);
    TempDir::WriteFile(geometry,
                       IniText(std::string(kTwoObjects) + "objects.wall.file=wall.dof\n"));
    RunWithFileSizeLimit(30, cut, [&] {
      RTrackVRML again;
      again.SetName("g");
      again.SetPhysicsWorld(&world);
      return again.Load();
    });
    EXPECT_EQ(TempDir::ReadFile(cache), oldCache);
    // The old key went before the new tree was written; without it the cache is not trusted.
    EXPECT_FALSE(QFileExists(key.c_str()));
    TempDir::WriteFile(geometry, oldGeometry);
  }
  track.reset();
  ASSERT_TRUE(Load(kTwoObjects));
  EXPECT_FALSE(track->IsCollisionFromCache());
  EXPECT_EQ(track->GetCollisionFaceCount(), 4);
}

TEST_F(GeometryTest, SaveFoldsLevelsOfDetailAndLeavesNoBackup) {
  for (const char* n : {"tree", "tree_lod1", "tree_lod2", "wall"})
    ASSERT_TRUE(WriteQuadModel(folder + "/" + n + ".dof", "m", 0, 0, 1, 1, 0));
  ASSERT_TRUE(
      Load("objects.tree.file=tree.dof\nobjects.tree_lod1.file=tree_lod1.dof\n"
           "objects.tree_lod2.file=tree_lod2.dof\nobjects.wall.file=wall.dof\n"
           "objects.wall.flags=3\n"));
  ASSERT_EQ(track->GetNodeCount(), 4);
  // A second node named wall.
  auto extra = std::make_unique<RTrackNode>();
  extra->name = "wall";
  extra->file = "wall.dof";
  extra->flags = 2;
  extra->model = std::make_unique<DGeode>("wall.dof");
  ASSERT_TRUE(track->AddNodes(std::move(extra)));
  ASSERT_TRUE(track->Save());
  QInfo back((folder + "/geometry.ini").c_str());
  EXPECT_FLOAT_EQ(back.GetFloat("objects.tree.lod0_z", 0), 250);
  EXPECT_FLOAT_EQ(back.GetFloat("objects.tree.lod1_z", 0), 500);
  EXPECT_FLOAT_EQ(back.GetFloat("objects.tree.lod2_z", 0), 750);
  EXPECT_STREQ(back.GetStringStatic("objects.tree.file", ""), "tree.dof");
  EXPECT_FALSE(back.IsTree("objects.tree_lod1"));
  EXPECT_FALSE(back.IsTree("objects.tree_lod2"));
  EXPECT_EQ(back.GetInt("objects.wall.flags", 0), 3);
  EXPECT_STREQ(back.GetStringStatic("objects.wall0.file", ""), "wall.dof");
  EXPECT_EQ(back.GetInt("objects.wall0.flags", 0), 2);
  EXPECT_FALSE(back.PathExists("objects.lod0_z"));
  EXPECT_FALSE(QFileExists((folder + "/geometry_backupold.ini").c_str()));
  EXPECT_FALSE(QFileExists((folder + "/geometry.ini.new").c_str()));
}

TEST_F(GeometryTest, CollisionTreeIsCachedAndReused) {
  const std::string cache = folder + "/cache/trackcollision.bin";
  ASSERT_TRUE(Load(kTwoObjects));
  EXPECT_FALSE(track->IsCollisionFromCache());
  EXPECT_EQ(track->GetCollisionFaceCount(), 4);
  ASSERT_NE(track->GetTrackBody(), nullptr);
  const long written = MTimeNs(cache);
  ASSERT_GT(written, 0);

  track.reset();
  ASSERT_TRUE(Load(kTwoObjects));
  EXPECT_TRUE(track->IsCollisionFromCache());
  EXPECT_EQ(MTimeNs(cache), written);  // read, not written

  // Other collide geometry: the cache is stale and is rebuilt.
  track.reset();
  ASSERT_TRUE(Load("objects.road.file=road.dof\n"));
  EXPECT_FALSE(track->IsCollisionFromCache());
  EXPECT_EQ(track->GetCollisionFaceCount(), 2);

  // No cache folder: rebuilt.
  track.reset();
  QRemoveFile(cache.c_str());
  ASSERT_TRUE(Load("objects.road.file=road.dof\n"));
  EXPECT_FALSE(track->IsCollisionFromCache());
  EXPECT_TRUE(QFileExists(cache.c_str()));

  // A damaged cache is rebuilt too.
  track.reset();
  TempDir::WriteFile(cache, "NTRE");
  ASSERT_TRUE(Load("objects.road.file=road.dof\n"));
  EXPECT_FALSE(track->IsCollisionFromCache());
}

// A track name that is no plain folder name, a model outside the track folder and a model with
// vertices that are no numbers: each is refused with a warning, and nothing is written outside.
TEST_F(GeometryTest, HostileNamesAndModelsAreRefused) {
  MakeDirs("data/outside");
  TempDir::WriteFile("data/outside/track.ini", IniText(kTrackIni));
  TempDir::WriteFile("data/outside/geometry.ini", IniText("objects.road.file=road.dof\n"));
  ASSERT_TRUE(WriteQuadModel("data/outside/road.dof", "asphalt01", -50, -50, 50, 50, 0));
  {
    TrackMessages log;
    RTrackVRML outside;
    outside.SetName("../../outside");
    outside.SetMainIni(&mainIni);
    outside.SetPhysicsWorld(&world);
    EXPECT_FALSE(outside.Load());
    EXPECT_EQ(log.Count("RTrack: track name '../../outside' is not a plain folder name; refused"),
              1);
    EXPECT_FALSE(outside.Save());
  }
  struct stat st {};
  EXPECT_NE(stat("data/outside/cache", &st), 0);

  ASSERT_TRUE(WriteQuadModel("data/tracks/far.dof", "asphalt01", 0, 0, 1, 1, 0));
  ASSERT_TRUE(WriteQuadModel(folder + "/nan.dof", "asphalt01", 0, 0, std::nanf(""), 1, 0));
  TrackMessages log;
  ASSERT_TRUE(Load(std::string(kTwoObjects) + "objects.far.file=../far.dof\n" +
                   "objects.back.file=sub\\..\\..\\far.dof\n" + "objects.nan.file=nan.dof\n"));
  EXPECT_EQ(track->GetNodeCount(), 2);
  EXPECT_EQ(log.Count("Geometry.ini objects.far.file (../far.dof) leaves the track folder"), 1);
  EXPECT_EQ(log.Count("Geometry.ini objects.back.file"), 1);
  EXPECT_EQ(log.Count("/nan.dof has vertices that are no finite numbers; not loaded"), 1);
}

// A cache file, or the cache folder itself, that is a link to somewhere else is not followed:
// the file outside stays as it was.
TEST_F(GeometryTest, CollisionCacheLinksAreNotFollowed) {
  namespace fs = std::filesystem;
  TempDir::WriteFile("victim.bin", "precious");
  MakeDirs(folder + "/cache");
  fs::create_symlink(fs::absolute("victim.bin"), folder + "/cache/trackcollision.bin");
  ASSERT_TRUE(Load(kTwoObjects));
  EXPECT_FALSE(track->IsCollisionFromCache());
  EXPECT_EQ(TempDir::ReadFile("victim.bin"), "precious");
  EXPECT_FALSE(fs::is_symlink(folder + "/cache/trackcollision.bin"));

  fs::remove_all(folder + "/cache");
  MakeDirs("elsewhere");
  fs::create_directory_symlink(fs::absolute("elsewhere"), folder + "/cache");
  TrackMessages log;
  track.reset();
  ASSERT_TRUE(Load(kTwoObjects));
  EXPECT_EQ(log.Count("is no plain folder; the collision cache is not used"), 1);
  EXPECT_TRUE(fs::is_empty("elsewhere"));
  EXPECT_EQ(track->GetCollisionFaceCount(), 4);
}

// A cache whose key was forged to match (the right geometry key and a digest of the forged
// tree) but that holds another tree (the road moved 100 m, more faces) is rebuilt; so is one
// whose key does not match its contents.
TEST_F(GeometryTest, ForgedCollisionCacheIsRebuilt) {
  const std::string cache = folder + "/cache/trackcollision.bin";
  const std::string key = folder + "/cache/trackcollision.key";
  ASSERT_TRUE(Load("objects.road.file=road.dof\n"));
  const std::string realKey = TempDir::ReadFile(key);
  ASSERT_EQ(realKey.size(), 52u);
  // Trees built from other geometry, to stand in for the forged ones.
  ASSERT_TRUE(WriteQuadModel(folder + "/moved.dof", "asphalt01", 50, -50, 150, 50, 0));
  track.reset();
  ASSERT_TRUE(Load("objects.road.file=moved.dof\n"));
  const std::string moved = TempDir::ReadFile(cache);
  track.reset();
  ASSERT_TRUE(Load(kTwoObjects));
  const std::string twice = TempDir::ReadFile(cache);
  auto forge = [&](const std::string& tree) {
    std::uint64_t digest = 14695981039346656037ull;
    for (unsigned char c : tree) {
      digest ^= c;
      digest *= 1099511628211ull;
    }
    std::string k = realKey;
    for (int i = 0; i < 8; i++)
      k[size_t(16 + i)] = char(digest >> (8 * i));
    return k;
  };
  const struct {
    const char* what;
    std::string tree, key, message;
  } cases[] = {
      {"road moved", moved, forge(moved), "does not hold the track's geometry (2 faces"},
      {"more faces", twice, forge(twice), "does not hold the track's geometry (4 faces"},
      {"stale key", moved, realKey, "does not match its key"},
  };
  for (const auto& c : cases) {
    track.reset();
    TempDir::WriteFile(cache, c.tree);
    TempDir::WriteFile(key, c.key);
    TrackMessages log;
    ASSERT_TRUE(Load("objects.road.file=road.dof\n")) << c.what;
    EXPECT_FALSE(track->IsCollisionFromCache()) << c.what;
    EXPECT_EQ(log.Count(c.message), 1) << c.what;
    EXPECT_EQ(track->GetCollisionFaceCount(), 2) << c.what;
    // The rebuilt cache is trusted again.
    track.reset();
    ASSERT_TRUE(Load("objects.road.file=road.dof\n"));
    EXPECT_TRUE(track->IsCollisionFromCache()) << c.what;
  }
}

TEST_F(GeometryTest, TrackWithoutCollideGeometryIsRefused) {
  TrackMessages log;
  EXPECT_FALSE(Load("objects.road.file=road.dof\nobjects.road.flags=1\n"));
  EXPECT_EQ(log.Count("None of the track's nodes in geometry.ini have COLLIDE or SURFACE flags"),
            1);
  // The editor loads it without collision; with dev.add_geometry_to_aabb 0 nobody complains and
  // only the spline triangles are in the tree.
  log.Clear();
  TempDir::WriteFile(folder + "/geometry.ini",
                     IniText("objects.road.file=road.dof\nobjects.road.flags=1\n"));
  RTrackVRML editorTrack;
  editorTrack.SetName("g");
  editorTrack.SetEditor(true);
  editorTrack.SetPhysicsWorld(&world);
  EXPECT_TRUE(editorTrack.Load());
  mainIni.SetInt("dev.add_geometry_to_aabb", 0);
  ASSERT_TRUE(Load(kTwoObjects, "tcam.count=1\n",
                   "lines.count=2\nline0.cp0=0 0 0\nline0.cp1=-10 0 0\nline1.cp0=0 0 20\n"
                   "line1.cp1=-10 0 20\n"));
  EXPECT_EQ(log.Count("None of"), 0);
  EXPECT_EQ(CountTreeTriangles(track->GetAABBTree()), 2);
  EXPECT_EQ(track->GetCollisionFaceCount(), 0);
}

TEST_F(GeometryTest, DegenerateAndDoubleSidedTriangles) {
  // A model with a triangle whose two corners coincide.
  {
    DGeode model("deg.dof");
    auto* m = new DMaterial();
    m->SetName("deg");
    model.AddMaterial(m);
    auto* g = new DGeob(&model);
    const float v[12] = {0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0};
    const std::uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    g->SetVertices(v, 4);
    g->SetIndices(idx, 6);
    g->AddBurst(0, 3 * 6, 0, 3);
    model.AddGeob(g);
    QFile f((folder + "/deg.dof").c_str(), QFile::WRITE);
    ASSERT_TRUE(model.ExportDOF(&f));
  }
  ASSERT_TRUE(Load("objects.deg.file=deg.dof\nobjects.road.file=road.dof\n"));
  EXPECT_EQ(track->GetCollisionFaceCount(), 3);
  EXPECT_EQ(CountTreeTriangles(track->GetAABBTree()), 3);
  // A shader that culls nothing: a reversed face behind each face, in the collision tree only.
  DShader shader;
  shader.flags = 0;
  track->GetNode(1)->model->GetMaterial(0)->SetShader(&shader);
  ASSERT_TRUE(track->CreateAABBTree());
  EXPECT_EQ(track->GetCollisionFaceCount(), 5);
  EXPECT_EQ(CountTreeTriangles(track->GetAABBTree()), 3);
  track->GetNode(1)->model->GetMaterial(0)->SetShader(nullptr);
}

// Bursts keep their start and count times the corners per polygon: the collision takes the
// triangles the painter draws, no more and no fewer.
TEST_F(GeometryTest, CollisionTakesTheTrianglesOfEachBurst) {
  const struct {
    const char* what;
    int bursts[2][3];  // start, count (stored units), corners per polygon; count 0 = none
    int faces;
  } cases[] = {
      {"one burst over the first two of three triangles", {{0, 18, 3}, {0, 0, 0}}, 2},
      {"the first and the third triangle", {{0, 9, 3}, {18, 9, 3}}, 2},
      {"all three", {{0, 27, 3}, {0, 0, 0}}, 3},
      {"a quad burst does not collide", {{0, 27, 4}, {0, 0, 0}}, 0},
      {"a run past the index list is cut to it", {{18, 900, 3}, {0, 0, 0}}, 1},
  };
  for (const auto& c : cases) {
    {
      DGeode model("strip.dof");
      auto* m = new DMaterial();
      m->SetName("asphalt01");
      model.AddMaterial(m);
      auto* g = new DGeob(&model);
      // Three triangles side by side along x, apart from the test road.
      const float v[15] = {200, 0, 0, 200, 0, 1, 201, 0, 0, 201, 0, 1, 202, 0, 0};
      const std::uint16_t idx[9] = {0, 1, 2, 2, 1, 3, 2, 3, 4};
      g->SetVertices(v, 5);
      g->SetIndices(idx, 9);
      for (const auto& b : c.bursts)
        if (b[1] > 0) g->AddBurst(b[0], b[1], 0, b[2]);
      model.AddGeob(g);
      QFile f((folder + "/strip.dof").c_str(), QFile::WRITE);
      ASSERT_TRUE(model.ExportDOF(&f));
    }
    track.reset();
    ASSERT_TRUE(Load("objects.strip.file=strip.dof\nobjects.road.file=road.dof\n")) << c.what;
    EXPECT_EQ(track->GetCollisionFaceCount(), 2 + c.faces) << c.what;
  }
}

TEST_F(GeometryTest, MeshRayCasts) {
  ASSERT_TRUE(Load(kTwoObjects));
  RTrackHit hit;
  track->RayCast(DVector3(10, 2, 10), DVector3(0, -4, 0), &hit);
  EXPECT_TRUE(hit.found);
  EXPECT_NEAR(hit.position.y, 0, 1e-5);
  EXPECT_NEAR(hit.normal.y, 1, 1e-5);
  EXPECT_NE(hit.lastTriangle, nullptr);
  EXPECT_STREQ(hit.material->GetName().cstr(), "asphalt01");

  // From below, the one-sided road is not hit.
  RTrackHit below;
  track->RayCast(DVector3(10, -2, 10), DVector3(0, 4, 0), &below);
  EXPECT_FALSE(below.found);
  EXPECT_EQ(below.position, DVector3(10, 2, 10));
  EXPECT_FLOAT_EQ(below.distance, 1);
  EXPECT_EQ(below.surface, track->GetSurfaceType(0));

  // The next cast is answered by the last triangle alone: a start node far away from it does
  // not matter.
  DAABBPoly* last = hit.lastTriangle;
  // A leaf of the grass model, away from the road.
  const DAABBNode* far = nullptr;
  std::vector<const DAABBNode*> todo{track->GetAABBTree()->GetRoot()};
  while (!todo.empty() && !far) {
    const DAABBNode* node = todo.back();
    todo.pop_back();
    if (!node->left && !node->right && node->polys && node->box.min.x >= 59) far = node;
    if (node->left) todo.push_back(node->left);
    if (node->right) todo.push_back(node->right);
  }
  ASSERT_NE(far, nullptr);
  hit.startNode = far;
  track->RayCast(DVector3(10.5f, 2, 10.5f), DVector3(0, -4, 0), &hit);
  EXPECT_TRUE(hit.found);
  EXPECT_EQ(hit.lastTriangle, last);
  EXPECT_NEAR(hit.position.y, 0, 1e-5);
  EXPECT_NEAR(hit.position.x, 10.5f, 1e-5);
  // Once the cached triangle misses, the full query runs from the start node, which does not
  // reach the road: nothing is found.
  track->RayCast(DVector3(-40, 2, -45), DVector3(0, -4, 0), &hit);
  EXPECT_FALSE(hit.found);
  hit.startNode = nullptr;

  // Out of range of every triangle: no hit, the end of the segment.
  RTrackHit miss;
  track->RayCast(DVector3(500, 2, 500), DVector3(0, -4, 0), &miss);
  EXPECT_FALSE(miss.found);
  EXPECT_EQ(miss.position, DVector3(500, -2, 500));

  // The adapter the wheels use.
  RTrackGround ground(track.get());
  RGroundHit g;
  ASSERT_TRUE(ground.CastRay(DVector3(65, 3, 5), DVector3(0, -1, 0), 4, &g));
  EXPECT_NEAR(g.point.y, 1, 1e-5);
  ASSERT_NE(g.surface, nullptr);
  EXPECT_EQ(g.surface->roadNode, -1);
  EXPECT_FALSE(ground.CastRay(DVector3(500, 3, 5), DVector3(0, -1, 0), 4, &g));

  // Without the triangle tree the cast only names the first surface.
  track->SetDebugFlags(RTrack::DBG_NO_AABB_TREE);
  RTrackHit off;
  track->RayCast(DVector3(10, 2, 10), DVector3(0, -4, 0), &off);
  EXPECT_FALSE(off.found);
  EXPECT_EQ(off.surface, track->GetSurfaceType(0));
  EXPECT_FLOAT_EQ(off.distance, 1);
}

TEST_F(GeometryTest, SplineRayCastsWithCrown) {
  // A strip along +z from x = 0 (cp0) to x = -10 (cp1), crowned 0.2, above the road mesh.
  ASSERT_TRUE(Load(kTwoObjects, "tcam.count=1\ntimeline.point_to_point=1\n",
                   "lines.count=5\n"
                   "line0.cp0=0 0.5 0\nline0.cp1=-10 0.5 0\nline0.elevation=0.2\n"
                   "line1.cp0=0 0.5 20\nline1.cp1=-10 0.5 20\nline1.elevation=0.2\n"
                   "line2.cp0=0 0.5 40\nline2.cp1=-10 0.5 40\nline2.elevation=0.2\n"
                   "line3.cp0=0 0.5 60\nline3.cp1=-10 0.5 60\nline3.elevation=0.2\n"
                   "line4.cp0=0 0.5 80\nline4.cp1=-10 0.5 80\nline4.elevation=0.2\n"));
  RTrackHit mid, edge;
  track->RayCast(DVector3(-5, 3, 50), DVector3(0, -6, 0), &mid);
  ASSERT_TRUE(mid.found);
  EXPECT_TRUE(mid.flags & RTrackHit::FLAG_SPLINE);
  EXPECT_NEAR(mid.u, 0.5f, 1e-3);
  EXPECT_NEAR(mid.v, 0.5f, 1e-3);
  EXPECT_NEAR(mid.position.x, -5, 1e-3);
  EXPECT_NEAR(mid.position.z, 50, 1e-3);
  EXPECT_NEAR(mid.position.y, 0.5f, 1e-3);
  EXPECT_NEAR(mid.normal.y, 1, 1e-3);
  EXPECT_EQ(mid.splineTriangle / 2, 2);
  // The mesh below gives material and surface.
  ASSERT_NE(mid.material, nullptr);
  EXPECT_STREQ(mid.material->GetName().cstr(), "asphalt01");
  track->RayCast(DVector3(-0.0001f, 3, 45), DVector3(0, -6, 0), &edge);
  ASSERT_TRUE(edge.found);
  EXPECT_EQ(edge.splineTriangle / 2, 2);
  EXPECT_NEAR(edge.u, 0, 1e-3);
  EXPECT_NEAR(edge.position.y, mid.position.y - 0.2f, 1e-3);

  RTrackGround ground(track.get());
  RGroundHit g;
  ASSERT_TRUE(ground.CastRay(DVector3(-5, 3, 65), DVector3(0, -1, 0), 6, &g));
  EXPECT_EQ(g.surface->roadNode, 3);
}

TEST_F(GeometryTest, StackedMeshHitsFollowTheTreesVisitingOrder) {
  // Two decks over the road: most rays below them hit two or three triangles, and the last one
  // in the tree's own visiting order names the hit.
  ASSERT_TRUE(WriteQuadModel(folder + "/deck1.dof", "deck_a", -20, -20, 20, 20, 1));
  ASSERT_TRUE(WriteQuadModel(folder + "/deck2.dof", "deck_b", -10, -10, 30, 30, 2));
  ASSERT_TRUE(Load(std::string(kTwoObjects) +
                   "objects.deck1.file=deck1.dof\nobjects.deck2.file=deck2.dof\n"));
  struct Reference {
    DVector3 origin, dir;
    DAABBPoly* last = nullptr;
    int hits = 0;
  };
  int multiple = 0;
  for (float x = -44.63f; x < 45; x += 3.1f)
    for (float z = -44.29f; z < 45; z += 2.9f) {
      Reference ref{DVector3(x, 5, z), DVector3(0, -10, 0)};
      const DBox box(DVector3(x - 0.001f, -5.001f, z - 0.001f),
                     DVector3(x + 0.001f, 5.001f, z + 0.001f));
      track->GetAABBTree()->Query(
          box,
          [](DAABBPoly* p, void* user) {
            auto* r = static_cast<Reference*>(user);
            const DVector3 e1 = *p->v[1] - *p->v[0], e2 = *p->v[2] - *p->v[0];
            DVector3 q;
            q.Cross(r->dir, e2);
            const float det = e1.Dot(q);
            if (det < 0.00001f) return true;
            const DVector3 s = r->origin - *p->v[0];
            const float u = s.Dot(q);
            DVector3 w;
            w.Cross(s, e1);
            const float v = r->dir.Dot(w);
            if (u < 0 || u > det || v < 0 || u + v > det) return true;
            r->last = p;
            r->hits++;
            return true;
          },
          &ref);
      RTrackHit hit;
      track->RayCast(ref.origin, ref.dir, &hit);
      EXPECT_EQ(hit.found, ref.hits > 0) << x << " " << z;
      EXPECT_EQ(hit.lastTriangle, ref.last) << x << " " << z;
      multiple += ref.hits > 1;
    }
  EXPECT_GT(multiple, 100);
}

TEST_F(GeometryTest, NodeTable) {
  ASSERT_TRUE(Load(kTwoObjects));
  EXPECT_FALSE(track->RemoveNode(-1));
  EXPECT_FALSE(track->RemoveNode(2));
  EXPECT_TRUE(track->RemoveNode(0));
  ASSERT_EQ(track->GetNodeCount(), 1);
  EXPECT_STREQ(track->GetNode(0)->name.cstr(), "grass");
  TrackMessages log;
  EXPECT_FALSE(track->CollisionOBB());
  EXPECT_EQ(log.Count("RTrackVRML:CollisionOBB() is OBSOLETE; use AABBTree"), 1);
}

TEST_F(GeometryTest, ShaderTemplateHeaderAndUntexturedMaterials) {
  ASSERT_TRUE(Load(kTwoObjects));
  {
    QFile out("template.shd", QFile::WRITE);
    ASSERT_TRUE(track->GenerateShaderFile(&out));
  }
  EXPECT_EQ(TempDir::ReadFile("template.shd"),
            TempDir::ReadFile(std::string(TOVIK_TEST_DATA) + "/untextured.shd"));
}

}  // namespace
