// Models and the model manager: shared loading by path, the archive fall-back,
// texture paths, material look-ups, levels of detail and bounds.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dofbytes.h"
#include "modelsamples.h"
#include "naxo/core/qarchive.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qsystem.h"
#include "testsupport/tempdir.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dgeodemanager.h"
#include "zq/model/dmaterial.h"
#include "zq/texture/dglobal.h"

namespace {

// ASSERT_TRUE needs a function that returns void, and a failure leaves only Save, not the calling
// test. The test then runs on and fails at its own Attach check.
void Save(const DGeode& model, const char* path) {
  QFile file(path, QFile::WRITE);
  ASSERT_TRUE(model.ExportDOF(&file));
}

// Counts the models deleted.
int deleted = 0;
// The destructor overrides a virtual one, so a delete through a DGeode pointer is counted as well.
// The counter belongs to the whole file, so a test that reads it first sets it to 0.
class CountedGeode : public DGeode {
 public:
  explicit CountedGeode(const char* n) : DGeode(n) {}
  ~CountedGeode() override { deleted++; }
};

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { zqGetDGlobal(); }
  TempDir dir;
};

TEST_F(ModelTest, APathIsLoadedOnceAndShared) {
  std::unique_ptr<DGeode> sample(MakeSampleModel("x"));
  Save(*sample, "car.dof");
  DGeodeManager manager;
  // A ref above 0 names a loaded model, and 0 is the answer for a failed load.
  const int ref = manager.Attach("car.dof");
  ASSERT_GT(ref, 0);
  EXPECT_EQ(manager.Attach("car.dof"), ref);
  DGeode* model = manager.GetGeode(ref);
  ASSERT_NE(model, nullptr);
  EXPECT_STREQ(model->GetName(), "car.dof");
  EXPECT_EQ(model->GetGeobCount(), 2);
  // Two Attach calls took the count to 2, so the first Release leaves 1 and the model stays at the
  // same address. The second brings it to 0, and both the ref and the path stop resolving.
  manager.Release(ref);
  EXPECT_EQ(manager.GetGeode(ref), model);
  manager.Release(ref);
  EXPECT_EQ(manager.GetGeode(ref), nullptr);
  EXPECT_EQ(manager.Find("car.dof"), 0);

  EXPECT_EQ(manager.Attach("missing.dof"), 0);
  // A damaged file is no model.
  const char bad[] = "DOF1\x04\0\0\0MATS";  // cut after the first chunk id
  // The explicit length keeps the zero bytes inside the text and drops only the closing one, which
  // gives 4 + 4 + 4 = 12 bytes. Built from the bare pointer, the string would end at the first
  // zero, after 5 bytes.
  ASSERT_TRUE(TempDir::WriteFile("bad.dof", std::string(bad, sizeof bad - 1)));
  Messages messages;
  EXPECT_EQ(manager.Attach("bad.dof"), 0);
  EXPECT_EQ(messages.Count("DOF 'bad.dof' is truncated or damaged"), 1);
  EXPECT_EQ(manager.GetGeode(0), nullptr);
  EXPECT_EQ(messages.Count("DGeodeManager:GetGeode(ref 0) out of range"), 1);
}

TEST_F(ModelTest, ModelsMissingOnDiskComeFromTheArchive) {
  std::unique_ptr<DGeode> sample(MakeSampleModel("x"));
  Save(*sample, "body.dof");
  {
    QArchive archive("data.ar", QArchive::CREATE);
    ASSERT_TRUE(archive.IsOpen());
    ASSERT_TRUE(archive.AddFile("body.dof", "body.dof"));
  }
  // With the disk copy gone, the Attach before SetArchive must fail, and the one after it can only
  // be served from the archive.
  QRemoveFile("body.dof");
  QArchive archive("data.ar", QArchive::READ);
  ASSERT_TRUE(archive.IsOpen());
  DGeodeManager manager;
  EXPECT_EQ(manager.Attach("body.dof"), 0);  // no archive set
  // The entry was added under the bare name body.dof, and Attach asks for that same bare name. The
  // prefix shows in the name the loader reports.
  manager.SetArchive(&archive, "data/cars/x");
  Messages messages;
  const int ref = manager.Attach("body.dof");
  ASSERT_GT(ref, 0);
  EXPECT_EQ(manager.GetGeode(ref)->GetGeobCount(), 2);
  // The memory file carries the prefixed name.
  EXPECT_EQ(messages.Count("No shader found for material 'red' in 'data/cars/x/body.dof'"), 1)
      << messages.All();
  // Detaching the archive leaves loaded models alone: the ref taken before is still released
  // below.
  manager.SetArchive(nullptr, nullptr);
  EXPECT_EQ(manager.GetArchive(), nullptr);
  EXPECT_EQ(manager.Attach("other.dof"), 0);
  manager.Release(ref);
}

TEST_F(ModelTest, TexturePathsResolveInOrder) {
  DGeode model("m.dof");
  qstring out;
  // No wood.tga exists yet, so the name comes back unchanged.
  model.ResolveTexturePath("wood.tga", &out);
  EXPECT_STREQ(out.cstr(), "wood.tga");
  QMakeDir("images");
  ASSERT_TRUE(TempDir::WriteFile("images/wood.tga", "x"));
  model.ResolveTexturePath("wood.tga", &out);
  EXPECT_STREQ(out.cstr(), "images/wood.tga");
  model.SetTextureDir("tex");
  // A texture directory is set but holds no such file, so images/ still answers. Once tex/wood.tga
  // exists as well, the texture directory wins over images/.
  model.ResolveTexturePath("wood.tga", &out);
  EXPECT_STREQ(out.cstr(), "images/wood.tga");
  QMakeDir("tex");
  ASSERT_TRUE(TempDir::WriteFile("tex/wood.tga", "x"));
  model.ResolveTexturePath("wood.tga", &out);
  EXPECT_STREQ(out.cstr(), "tex/wood.tga");
  model.SetTextureDir(nullptr);
  EXPECT_TRUE(model.GetTextureDir().IsEmpty());
}

TEST_F(ModelTest, MaterialsAreFoundByExactName) {
  std::unique_ptr<DGeode> model(MakeSampleModel("m.dof"));
  // Index 0 stands both for the first material and for a name that isn't found. Code that must
  // tell them apart uses FindMaterial, which returns null for a miss.
  EXPECT_EQ(model->FindMaterialIndex("multisub"), 1);
  EXPECT_EQ(model->FindMaterialIndex("red"), 0);
  EXPECT_EQ(model->FindMaterialIndex("absent"), 0);
  EXPECT_EQ(model->FindMaterialIndex("Red"), 0);
  EXPECT_EQ(model->FindMaterial("multisub"), model->GetMaterial(1));
  EXPECT_EQ(model->FindMaterial("absent"), nullptr);
  EXPECT_EQ(model->GetMaterial(2), nullptr);
  EXPECT_EQ(model->GetMaterial(-1), nullptr);
}

TEST_F(ModelTest, LevelsOfDetailAreOwnedUnlessToldOtherwise) {
  deleted = 0;
  {
    DGeode model("base.dof");
    EXPECT_EQ(model.GetLODModel(0), &model);
    EXPECT_EQ(model.GetLODFar(), 99999.0f);
    // The level is made with new because the model takes it over at SetLODModel and deletes it
    // later.
    auto* lod = new CountedGeode("base_lod1.dof");
    lod->AddGeob(MakeGridGeob(lod, 1, false, false));
    EXPECT_TRUE(model.SetLODModel(1, lod));
    // Level 0 is the model itself and 10 is past the end, so both are refused. A refused call
    // takes no ownership, or the level would be deleted more than once.
    EXPECT_FALSE(model.SetLODModel(0, lod));
    EXPECT_FALSE(model.SetLODModel(10, lod));
    model.AddGeob(MakeGridGeob(&model, 1, false, false));
    // Geometry operations reach the levels too.
    model.ScaleVertices(2, 2, 2);
    // Element 3 is the x of vertex 1, which the scale by 2 takes from 1 to 2.
    EXPECT_EQ(lod->GetGeob(0)->GetVertices()[3], 2.0f);
    model.SetGeobFlag2(true);
    EXPECT_NE(lod->GetGeob(0)->GetFlags() & DGeob::FLAG_2, 0u);
    model.SetGeobFlag1();
    model.ClearGeobFlag1();
    EXPECT_EQ(lod->GetGeob(0)->GetFlags() & DGeob::FLAG_1, 0u);
    // Clear deletes the owned level and empties its slot, so the model's own destructor finds
    // nothing to delete a second time.
    model.Clear();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(model.GetLODModel(1), nullptr);
  }
  CountedGeode shared("shared_lod1.dof");
  {
    DGeode model("base.dof");
    // The flag has to be in place before the model dies, because shared lives on the stack and
    // must not be deleted.
    model.SetModelFlags(DGeode::LODS_NOT_OWNED);
    model.SetLODModel(1, &shared);
  }
  // Still 1 from the first block. shared is alive at this point, and its own destructor runs only
  // after this check.
  EXPECT_EQ(deleted, 1);
}

TEST_F(ModelTest, BoundingBoxCoversAllGeobs) {
  DGeode empty("e.dof");
  // A model without geobs gives an inverted box, min above max, while its centre is plain zero.
  const DBox none = empty.GetBoundingBox();
  EXPECT_EQ(none.min.x, 99999.0f);
  EXPECT_EQ(none.max.x, -99999.0f);
  EXPECT_TRUE(empty.GetCenter().IsZero());
  std::unique_ptr<DGeode> model(MakeSampleModel("m.dof"));
  const DBox box = model->GetBoundingBox();
  EXPECT_TRUE(box.min.Equals(0, 0, 0));
  EXPECT_TRUE(box.max.Equals(3, 0, 3));
  EXPECT_TRUE(model->GetCenter().Equals(1.5f, 0, 1.5f));
}

TEST_F(ModelTest, ManagerListsItsModels) {
  std::unique_ptr<DGeode> sample(MakeSampleModel("x"));
  Save(*sample, "a.dof");
  DGeodeManager manager;
  const int ref = manager.Attach("a.dof");
  manager.Attach("a.dof");
  std::string listing;
  // The handler is a plain function pointer, so the lambda can't capture listing. It reaches the
  // string through a static pointer instead.
  static std::string* sink = nullptr;
  sink = &listing;
  QDbgHandler previous = qdbg_set_handler([](const char* t) { *sink += t; });
  manager.DbgPrint("test");
  // The old handler goes back before sink is cleared, since a message arriving in between would
  // write through a null pointer.
  qdbg_set_handler(previous);
  sink = nullptr;
  EXPECT_NE(listing.find("DGeodeManager (test); 1 potential geodes\n"), std::string::npos);
  EXPECT_NE(listing.find(": 'a.dof' (refCount 2)\n"), std::string::npos) << listing;
  manager.Release(ref);
  manager.Release(ref);
}

}  // namespace
