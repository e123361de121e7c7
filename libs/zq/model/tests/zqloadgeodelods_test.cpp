// Loading a model with its levels of detail through the library global's
// model manager, from disk and from the folder's archive, and the global's
// ownership of that manager.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dofbytes.h"
#include "modelsamples.h"
#include "naxo/core/qarchive.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qsystem.h"
#include "testsupport/tempdir.h"
#include "zq/model/dgeode.h"
#include "zq/model/dgeodemanager.h"
#include "zq/model/zqloadgeodelods.h"
#include "zq/texture/dglobal.h"

namespace {

// A model of n grid geobs, told apart by their count.
void WriteModel(const std::string& path, int geobs) {
  DGeode model(path.c_str());
  auto* m = new DMaterial();
  m->SetName("m");
  model.AddMaterial(m);
  for (int i = 0; i < geobs; i++) {
    DGeob* g = MakeGridGeob(&model, 1, false, false);
    g->TranslateVertices(static_cast<float>(i), 0, 0);
    model.AddGeob(g);
  }
  QFile file(path.c_str(), QFile::WRITE);
  ASSERT_TRUE(model.ExportDOF(&file));
}

void Pack(const std::string& archivePath, const std::string& folder,
          const std::vector<std::string>& members) {
  QArchive archive(archivePath.c_str(), QArchive::CREATE);
  ASSERT_TRUE(archive.IsOpen());
  for (const std::string& m : members) {
    const std::string source = folder + "/" + m;
    ASSERT_TRUE(archive.AddFile(source.c_str(), m.c_str()));
    QRemoveFile(source.c_str());
  }
}

class LODTest : public ::testing::Test {
 protected:
  void SetUp() override {
    global = zqGetDGlobal();
    global->textureDefaults.lodFactor = 2.0f;
    manager = zqGetGeodeManager();
    ASSERT_NE(manager, nullptr);
    for (int& r : refs)
      r = -7;
  }
  void ReleaseAll() {
    for (int& r : refs) {
      if (r > 0) manager->Release(r);
      r = -7;
    }
  }
  TempDir dir;
  DGlobal* global = nullptr;
  DGeodeManager* manager = nullptr;
  int refs[DGeode::kMaxLODs] = {};
  const float distances[DGeode::kMaxLODs] = {0, 10, 50, 100, 200, 300, 400, 500, 600, 700};
};

}  // namespace

TEST_F(LODTest, TheGlobalOwnsItsModelManager) {
  // Linking the model library registers the manager with the global, which
  // makes it when it is made and deletes it when it releases its members.
  EXPECT_EQ(manager, global->geodeManager);
  DGlobal local;
  ASSERT_NE(local.geodeManager, nullptr);
  EXPECT_NE(local.geodeManager, manager);
  WriteModel("kept.dof", 1);
  int ref = local.geodeManager->Attach("kept.dof");
  ASSERT_GT(ref, 0);
  // A manager that goes reports what is still referenced and leaves it to its holder.
  DGeode* kept = local.geodeManager->GetGeode(ref);
  Messages messages;
  local.ReleaseMembers();
  EXPECT_EQ(local.geodeManager, nullptr);
  // The manager's destructor ran: it reports the model still referenced.
  EXPECT_EQ(messages.Count("QObjMgr: object 'kept.dof' still around with 1 reference(s)"), 1)
      << messages.All();
  local.ReleaseMembers();  // a second release is harmless
  EXPECT_EQ(local.geodeManager, nullptr);
  delete kept;
}

TEST_F(LODTest, LevelsBesideTheModelAreLinkedWithTheirDistances) {
  QMakeDir("trees");
  WriteModel("trees/oak.dof", 3);
  WriteModel("trees/oak_lod1.dof", 2);
  WriteModel("trees/oak_lod2.dof", 1);
  Messages messages;
  ASSERT_TRUE(zqLoadGeodeLODs("trees/oak.dof", nullptr, distances, 500, refs, true));
  EXPECT_EQ(messages.Count("Can't import"), 0) << messages.All();
  ASSERT_GT(refs[0], 0);
  ASSERT_GT(refs[1], 0);
  ASSERT_GT(refs[2], 0);
  EXPECT_EQ(refs[3], 0);   // tried: the first missing level ends the search
  EXPECT_EQ(refs[4], -7);  // not tried
  DGeode* base = manager->GetGeode(refs[0]);
  EXPECT_EQ(manager->Find("trees/oak.dof"), refs[0]);
  EXPECT_STREQ(base->GetName(), "oak.dof");
  EXPECT_NE(base->GetModelFlags() & DGeode::LODS_NOT_OWNED, 0);
  struct Level {
    const char* name;
    int geobs;
    float nearDistance, farDistance;
  };
  const Level levels[] = {
      {"oak.dof", 3, 0, 20}, {"oak_lod1.dof", 2, 20, 100}, {"oak_lod2.dof", 1, 100, 1000}};
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    DGeode* m = manager->GetGeode(refs[i]);
    EXPECT_EQ(base->GetLODModel(i), m);
    EXPECT_STREQ(m->GetName(), levels[i].name);
    EXPECT_EQ(m->GetGeobCount(), levels[i].geobs);
    EXPECT_EQ(m->GetLODLevel(), i);
    EXPECT_FLOAT_EQ(m->GetLODNear(), levels[i].nearDistance);
    EXPECT_FLOAT_EQ(m->GetLODFar(), levels[i].farDistance);
    // The base model's centre: three unit squares side by side.
    EXPECT_FLOAT_EQ(m->GetCenter().x, 1.5f);
  }
  EXPECT_EQ(base->GetLODModel(3), nullptr);

  // Loading again shares the models; without levels only the base is tried.
  int again[DGeode::kMaxLODs] = {-7, -7};
  ASSERT_TRUE(zqLoadGeodeLODs("trees/oak.dof", nullptr, distances, 500, again, false));
  EXPECT_EQ(again[0], refs[0]);
  EXPECT_EQ(again[1], -7);
  manager->Release(again[0]);
  // The levels may go before or after the base; nothing is deleted twice.
  manager->Release(refs[1]);
  refs[1] = 0;
  ReleaseAll();
  EXPECT_EQ(manager->Find("trees/oak.dof"), 0);
  EXPECT_EQ(manager->Find("trees/oak_lod2.dof"), 0);
}

TEST_F(LODTest, FoldersHoldingOnlyTheirArchiveKeepTheirOwnModels) {
  QMakeDir("cars");
  QMakeDir("cars/x");
  QMakeDir("cars/y");
  WriteModel("cars/x/body.dof", 2);
  WriteModel("cars/x/body_lod1.dof", 1);
  WriteModel("cars/y/body.dof", 4);
  Pack("cars/x/data.ar", "cars/x", {"body.dof", "body_lod1.dof"});
  Pack("cars/y/data.ar", "cars/y", {"body.dof"});
  // A loose model of the same name in the working folder is not theirs.
  WriteModel("body.dof", 7);

  QArchive x("cars/x/data.ar", QArchive::READ);
  QArchive y("cars/y/data.ar", QArchive::READ);
  Messages messages;
  ASSERT_TRUE(zqLoadGeodeLODs("cars/x/body.dof", &x, distances, 500, refs, true));
  int other[DGeode::kMaxLODs] = {};
  ASSERT_TRUE(zqLoadGeodeLODs("cars/y/body.dof", &y, distances, 500, other, true));
  EXPECT_EQ(manager->GetArchive(), nullptr);  // cleared after each level
  EXPECT_EQ(messages.Count("Can't import"), 0) << messages.All();
  EXPECT_EQ(manager->GetGeode(refs[0])->GetGeobCount(), 2);
  EXPECT_EQ(manager->GetGeode(refs[1])->GetGeobCount(), 1);
  EXPECT_EQ(refs[2], 0);
  EXPECT_EQ(manager->GetGeode(other[0])->GetGeobCount(), 4);
  EXPECT_NE(other[0], refs[0]);
  // The memory files are named as the files they stand for.
  EXPECT_EQ(messages.Count("No shader found for material 'm' in 'cars/x/body_lod1.dof'"), 1)
      << messages.All();
  EXPECT_EQ(messages.Count("in 'cars/y/body.dof'"), 1) << messages.All();
  for (int i = 0; other[i] > 0; i++)
    manager->Release(other[i]);
  ReleaseAll();
}

TEST_F(LODTest, AMissingBaseModelFailsWithTwoWarnings) {
  Messages messages;
  ASSERT_FALSE(zqLoadGeodeLODs("trees/birch.dof", nullptr, distances, 500, refs, true));
  EXPECT_EQ(refs[0], 0);
  EXPECT_EQ(refs[1], -7);
  EXPECT_EQ(messages.Count("Can't import DOF 'birch.dof'"), 1) << messages.All();
  EXPECT_EQ(messages.Count("Highest LOD failed to load; skipping model"), 1);
  // Not in the archive either; and a path without a folder is taken in ".".
  { QArchive empty("empty.ar", QArchive::CREATE); }
  QArchive empty("empty.ar", QArchive::READ);
  ASSERT_FALSE(zqLoadGeodeLODs("birch.dof", &empty, distances, 500, refs, true));
  EXPECT_EQ(messages.Count("Can't import DOF 'birch.dof'"), 2);
  WriteModel("birch.dof", 1);
  ASSERT_TRUE(zqLoadGeodeLODs("birch.dof", nullptr, nullptr, 500, refs, false));
  EXPECT_EQ(manager->Find("./birch.dof"), refs[0]);
  EXPECT_FLOAT_EQ(manager->GetGeode(refs[0])->GetLODFar(), 1000.0f);
  ReleaseAll();
}
