// Scene lists against Mesa: objects and their shaders from models, shader
// files loaded and reloaded in place, sorting, removing, clearing and culling.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qfile.h"
#include "shadertesthelpers.h"
#include "testmodels.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "zq/math/dmatrix4.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/shader/dshader.h"
#include "zq/shader/dworld.h"
#include "zq/shader/dworldobject.h"

namespace {

class World : public ShaderGL {};

TEST_F(World, GeobsOfOneMaterialShareTheShaderTheFirstObjectMade) {
  DGeode model("three");
  int m = AddTestMaterial(&model, "green.tga");
  for (int i = 0; i < 3; i++)
    AddTestGeob(&model, m);
  DWorld world;
  DWorldObject* last = world.Add(&model);
  ASSERT_EQ(world.GetObjectCount(), 3);
  EXPECT_EQ(last, world.GetObject(2));
  DShader* shader = world.GetObject(0)->shader;
  ASSERT_NE(shader, nullptr);
  // The first object finds the material without a shader, makes one and leaves it in the material,
  // where the next two pick it up. The ownership bit must stay with the maker: the object's
  // destructor deletes on it, so a second owner would delete the same shader again.
  EXPECT_TRUE(world.GetObject(0)->OwnsShader());
  for (int i = 1; i < 3; i++) {
    EXPECT_EQ(world.GetObject(i)->shader, shader);
    EXPECT_FALSE(world.GetObject(i)->OwnsShader());
  }
  EXPECT_EQ(model.GetMaterial(m)->GetShader(), shader);
  EXPECT_EQ(shader->layers[0].GetTexture(), model.GetMaterial(m)->GetTexture(0));
  EXPECT_EQ(world.GetShaderCount(), 0);  // made shaders are not file shaders
  // Totals count per geob, shared material or not: 3 geobs of 3 vertices and 1 triangle give 9 and
  // 3.
  EXPECT_EQ(world.GetVertexTotal(), 9);
  EXPECT_EQ(world.GetTriangleTotal(), 3);
  EXPECT_EQ(world.GetObject(0)->GetMinLevel(), 1);
  EXPECT_EQ(world.GetObject(0)->GetGroup(), 0);
  world.Clear();
  EXPECT_EQ(model.GetMaterial(m)->GetShader(), nullptr);
}

TEST_F(World, BadGeobsAreReportedAndLeftOut) {
  WarningCapture messages;
  DGeode model("bad");
  int m = AddTestMaterial(&model, "green.tga");
  int bare = AddTestMaterial(&model, nullptr);
  AddTestGeob(&model, m, false);  // no bursts
  AddTestGeob(&model, m);
  AddTestGeob(&model, bare);  // no texture: gets the stub
  AddTestGeob(&model, 99);    // no material
  DWorld world;
  // Null speaks for the last geob alone. Geobs 1 and 2 were accepted before it and stay in the
  // list, so a null return does not mean that the model was left out.
  EXPECT_EQ(world.Add(&model), nullptr);  // the last geob was refused
  EXPECT_EQ(world.GetObjectCount(), 2);
  // Geob 0 is reported twice, once for its bursts and once for its material, although it was given
  // material m.
  EXPECT_EQ(messages.Count("DWorld:Add(geode bad); no bursts for geob 0"), 1);
  EXPECT_EQ(messages.Count("No material for geob 0 (geode "), 1);
  EXPECT_EQ(messages.Count("No material for geob 3 (geode "), 1);
  EXPECT_EQ(messages.Count("No texture for geob 2 (geode bad)"), 1);
  DMaterial* stubbed = model.GetMaterial(bare);
  ASSERT_NE(stubbed->GetTexture(0), nullptr);
  ASSERT_NE(stubbed->GetShader(), nullptr);
  EXPECT_EQ(stubbed->GetShader()->layerCount, 1);
  // Refused geobs add nothing to the totals: 2 accepted geobs of 3 vertices make 6.
  EXPECT_EQ(world.GetVertexTotal(), 6);
}

TEST_F(World, ShaderFilesLoadWithTheirPrefixAndReloadInPlace) {
  TempDir dir;
  std::filesystem::create_directories("data/cars/x/skin1");
  // The texture sits one folder above the shader file. It is found only because the skin1 folder
  // is dropped from the prefix, which becomes data/cars/x/.
  std::filesystem::copy_file(DataPath("images/green.tga"), "data/cars/x/green.tga");
  auto write = [](const char* blend) {
    WriteText("data/cars/x/skin1/car.shd",
              std::string("shader_Body\n{\n  layer0\n  {\n    map=green.tga\n    blendfunc=") +
                  blend + "\n  }\n}\nparts\n{\n}\nshader_glass\n{\n}\n");
  };
  write("blend");
  // Static because the callback is a plain function pointer, so its lambda cannot capture a local.
  // The list is cleared because a static would keep the lines of an earlier run in the same
  // process.
  static std::vector<std::string> progress;
  progress.clear();
  DWorld world;
  world.SetProgressCallback([](int i, int total, const char* text) {
    progress.push_back(std::to_string(i) + "/" + std::to_string(total) + " " + text);
  });
  ASSERT_TRUE(world.LoadShaders("data/cars/x/skin1/car.shd"));
  // The file has three blocks, but parts does not start with shader_ and makes no shader.
  ASSERT_EQ(world.GetShaderCount(), 2);
  DShader* body = world.FindShader("skin0/data/cars/x/body");
  ASSERT_NE(body, nullptr);
  EXPECT_NE(world.FindShader("skin0/data/cars/x/glass"), nullptr);
  EXPECT_EQ(body->sortKey, 600);
  ASSERT_NE(body->layers[0].GetTexture(), nullptr);  // map found under the prefix
  // The total counts the parts block, yet no call is made for it, so the index jumps from 0 to 2.
  // The text counts from one and shows the name as written, before the prefix and the lower case.
  EXPECT_EQ(progress,
            (std::vector<std::string>{"0/3 Shader 1 of 3 (Body)", "2/3 Shader 3 of 3 (glass)"}));
  EXPECT_TRUE(global->flags & DGlobal::USE_TEXTURE_POOL);

  // A model whose material took the file shader draws with it.
  DGeode model("car");
  int m = AddTestMaterial(&model, "green.tga");
  // The shader has to be in the material before Add, which would otherwise make one that the
  // object owns.
  model.GetMaterial(m)->SetShader(body);
  AddTestGeob(&model, m);
  world.Add(&model);
  EXPECT_EQ(world.GetObject(0)->shader, body);
  EXPECT_FALSE(world.GetObject(0)->OwnsShader());

  write("add");
  ASSERT_TRUE(world.LoadShaders("data/cars/x/skin1/car.shd"));
  EXPECT_EQ(world.GetShaderCount(), 2);
  // The same name is filled again in the same DShader. The material and the object hold plain
  // pointers to it, so a new object in its place would leave them dangling. The new sort key, 300
  // after 600, shows that the contents did change.
  EXPECT_EQ(world.FindShader("skin0/data/cars/x/body"), body);
  EXPECT_EQ(body->sortKey, 300);
  EXPECT_EQ(world.GetObject(0)->shader, body);

  // A path without folders has no prefix; a folder not named skin stays.
  WriteText("top.shd", "shader_a\n{\n}\n");
  std::filesystem::create_directories("cars/y");
  WriteText("cars/y/car.shd", "shader_b\n{\n}\n");
  ASSERT_TRUE(world.LoadShaders("top.shd"));
  ASSERT_TRUE(world.LoadShaders("cars/y/car.shd"));
  EXPECT_NE(world.FindShader("skin0/a"), nullptr);
  EXPECT_NE(world.FindShader("skin0/cars/y/b"), nullptr);
  // Names are made lower case; a look-up with the capitals of a folder the
  // data sits in finds them all the same.
  EXPECT_EQ(world.FindShader("Skin0/Data/Cars/X/BODY"), body);
  // The whole name has to match; body is merely the start of bodywork.
  EXPECT_EQ(world.FindShader("skin0/data/cars/x/bodywork"), nullptr);

  // Clearing leaves no material pointing at a deleted shader.
  world.Clear();
  EXPECT_EQ(model.GetMaterial(m)->GetShader(), nullptr);
  EXPECT_EQ(world.GetShaderCount(), 0);
  EXPECT_EQ(world.GetObjectCount(), 0);
  EXPECT_EQ(world.GetVertexTotal(), 0);
}

TEST_F(World, MaterialsOfALoadedModelFindTheirShaderInTheRegisteredWorld) {
  TempDir dir;
  std::filesystem::create_directories("data/cars/x");
  std::filesystem::copy_file(DataPath("images/green.tga"), "data/cars/x/green.tga");
  WriteText("data/cars/x/car.shd", "shader_Body\n{\n  layer0\n  {\n    map=green.tga\n  }\n}\n");
  DWorld world;
  ASSERT_TRUE(world.LoadShaders("data/cars/x/car.shd"));
  DShader* body = world.FindShader("skin0/data/cars/x/body");
  ASSERT_NE(body, nullptr);

  {
    DGeode model("car");
    int m = AddTestMaterial(&model, nullptr);
    // The look-up joins the model file's folder and the material name in lower case, so Body in
    // data/cars/x finds skin0/data/cars/x/body.
    model.GetMaterial(m)->SetName("Body");
    AddTestGeob(&model, m);
    QFile out("data/cars/x/car.dof", QFile::WRITE);
    // The model and the output file end with this block, so what is read back below comes from the
    // saved file and not from a model still in memory.
    ASSERT_TRUE(model.ExportDOF(&out));
  }
  auto load = [] {
    auto model = std::make_unique<DGeode>("car");
    QFile in("data/cars/x/car.dof", QFile::READ);
    EXPECT_TRUE(model->ImportDOF(&in));
    return model;
  };
  // Without a registered world nothing is looked up.
  EXPECT_EQ(load()->GetMaterial(0)->GetShader(), nullptr);

  global->SetWorld(&world);
  auto model = load();
  EXPECT_EQ(model->GetMaterial(0)->GetShader(), body);
  // The starter entry of a material with a shader names the shader's texture.
  {
    QFile entry("entry.shd", QFile::WRITE);
    EXPECT_TRUE(model->GetMaterial(0)->WriteShader(&entry));
  }
  ASSERT_NE(body->GetFirstTexture(), nullptr);
  const std::string text = TempDir::ReadFile("entry.shd");
  EXPECT_NE(text.find("green.tga"), std::string::npos) << text;
  // The global holds a plain pointer to a world that ends with this test, so it must be taken out
  // before returning.
  global->SetWorld(nullptr);
}

TEST_F(World, DeletedShaderSlotsAreNeverFollowed) {
  DWorld world;
  ASSERT_TRUE(world.LoadShaders(DataPath("keywords.shd").c_str()));
  int count = world.GetShaderCount();
  DShader* sky = world.FindShader(("skin0/" + DataPrefix() + "sky").c_str());
  ASSERT_NE(sky, nullptr);
  DGeode model("m");
  int m = AddTestMaterial(&model, "green.tga");
  // This material gets no file shader, so its object makes its own, which DeleteShaders must leave
  // alone.
  int own = AddTestMaterial(&model, "green.tga");
  model.GetMaterial(m)->SetShader(sky);
  AddTestGeob(&model, m);
  AddTestGeob(&model, own);
  world.Add(&model);

  world.DeleteShaders();
  // The count includes emptied slots, so a loop up to GetShaderCount has to expect null from
  // GetShader.
  EXPECT_EQ(world.GetShaderCount(), count);
  for (int i = 0; i < count; i++)
    EXPECT_EQ(world.GetShader(i), nullptr);
  EXPECT_EQ(world.FindShader(("skin0/" + DataPrefix() + "sky").c_str()), nullptr);
  EXPECT_EQ(world.GetObject(0)->shader, nullptr);
  EXPECT_EQ(model.GetMaterial(m)->GetShader(), nullptr);
  EXPECT_NE(world.GetObject(1)->shader, nullptr);  // made by the object: kept
  // The calls from here to the debug prints walk lists that now hold null shaders; that they get
  // through them is part of the test.
  world.ResetShaders();
  world.SortByShader();
  // The object that lost its file shader was first and is now second, behind the one with its own
  // shader.
  EXPECT_EQ(world.GetObject(1)->shader, nullptr);  // shaderless objects go last
  world.DbgPrintShaders();
  world.DbgPrintObjects();
  ASSERT_TRUE(world.LoadShaders(DataPath("keywords.shd").c_str()));
  // Empty slots are not used again: with no name left to match, the file's shaders are appended
  // behind them. Each round of deleting and loading therefore takes count more of the kMaxShaders
  // slots.
  EXPECT_EQ(world.GetShaderCount(), 2 * count);
  EXPECT_NE(world.FindShader(("skin0/" + DataPrefix() + "sky").c_str()), nullptr);
}

TEST_F(World, SortPutsObjectsInShaderOrder) {
  DWorld world;
  ASSERT_TRUE(world.LoadShaders(DataPath("keywords.shd").c_str()));
  const char* names[] = {"blend", "add", "sky", "filter", "six"};
  DGeode model("m");
  for (const char* n : names) {
    int m = AddTestMaterial(&model, "green.tga");
    DShader* s = world.FindShader(("skin0/" + DataPrefix() + n).c_str());
    ASSERT_NE(s, nullptr) << n;
    model.GetMaterial(m)->SetShader(s);
    AddTestGeob(&model, m);
  }
  world.Add(&model);
  world.SortByShader();
  std::vector<int> keys;
  for (int i = 0; i < world.GetObjectCount(); i++)
    keys.push_back(world.GetObject(i)->shader->sortKey);
  // The lowest sort key comes first. The models were added in another order, and two of the five
  // shaders share the key 300.
  EXPECT_EQ(keys, (std::vector<int>{205, 300, 300, 500, 600}));
  // Compare has the opposite sign to strcmp: it is not negative when its own shader belongs first,
  // as with 205 against 300. This also checks the order between the two equal keys.
  for (int i = 0; i + 1 < world.GetObjectCount(); i++)
    EXPECT_GE(world.GetObject(i)->shader->Compare(*world.GetObject(i + 1)->shader), 0);
}

TEST_F(World, RemoveTakesTheModelAndItsLevelsOfDetail) {
  DWorld world;
  auto* lod = new DGeode("a_lod1");
  DGeode a("a"), b("b");
  ASSERT_TRUE(a.SetLODModel(1, lod));
  int ma = AddTestMaterial(&a, "green.tga");
  AddTestGeob(&a, ma);
  AddTestGeob(&a, ma);
  AddTestGeob(lod, AddTestMaterial(lod, "green.tga"));
  AddTestGeob(&b, AddTestMaterial(&b, "glass.tga"));
  world.Add(&a);
  world.Add(&b);
  // Adding a did not bring in its level-of-detail model, which is added here by itself. The list
  // is now a, a, b, lod, so Remove has to take out entries on both sides of b and close the gaps.
  world.Add(lod);
  ASSERT_EQ(world.GetObjectCount(), 4);
  world.Remove(&a);
  ASSERT_EQ(world.GetObjectCount(), 1);
  EXPECT_EQ(world.GetObject(0)->geob->GetModel(), &b);
  // The removed objects took their own shaders with them, so the materials must drop their
  // pointers too; the material of b keeps its shader.
  EXPECT_EQ(a.GetMaterial(ma)->GetShader(), nullptr);
  EXPECT_EQ(lod->GetMaterial(0)->GetShader(), nullptr);
  EXPECT_NE(b.GetMaterial(0)->GetShader(), nullptr);
}

TEST_F(World, ListsRefuseWhatDoesNotFit) {
  WarningCapture messages;
  DWorld world;
  std::vector<std::unique_ptr<DGeode>> models;
  // This fills the list exactly only while kMaxGeobs divides kMaxObjects, which the assertion
  // after the loop would show.
  for (int i = 0; i < DWorld::kMaxObjects / DGeode::kMaxGeobs; i++) {
    auto model = std::make_unique<DGeode>("full");
    int m = AddTestMaterial(model.get(), "green.tga");
    for (int g = 0; g < DGeode::kMaxGeobs; g++)
      AddTestGeob(model.get(), m);
    EXPECT_NE(world.Add(model.get()), nullptr);
    models.push_back(std::move(model));
  }
  ASSERT_EQ(world.GetObjectCount(), DWorld::kMaxObjects);
  DGeode extra("extra");
  AddTestGeob(&extra, AddTestMaterial(&extra, "green.tga"));
  EXPECT_EQ(world.Add(&extra), nullptr);
  EXPECT_EQ(world.GetObjectCount(), DWorld::kMaxObjects);
  EXPECT_EQ(messages.Count("DShaderRender:Add(geode) overflow"), 1);

  // The whole table is still free here, because the shaders that the objects above made are not
  // counted in it.
  for (int i = 0; i < DWorld::kMaxShaders; i++)
    ASSERT_TRUE(world.AddShader(new DShader()));
  auto* refused = new DShader();
  EXPECT_FALSE(world.AddShader(refused));
  // A refused shader stays the caller's to delete; the stored ones now belong to the world.
  delete refused;
  EXPECT_EQ(messages.Count("DShaderRender:Add(shader) overflow"), 1);

  int dummy = 0;
  // The world only stores these pointers and does not own what they point at, so any address will
  // do as long as nothing reads through it. The same pointer is accepted again and again:
  // duplicates are not filtered.
  auto* volume = reinterpret_cast<DShadowVolume*>(&dummy);
  for (int i = 0; i < DWorld::kMaxShadowVolumes; i++)
    ASSERT_TRUE(world.AddShadowVolume(volume));
  EXPECT_FALSE(world.AddShadowVolume(volume));
  EXPECT_EQ(messages.Count("DWorld:Add(shadowVolume) overflow, max=1000"), 1);
  // Clear reaches into the materials, so it has to run here: the models are declared after the
  // world and are destroyed before it.
  world.Clear();
  // Clear leaves the volumes listed; ClearShadowVolumes is the call that forgets them.
  EXPECT_EQ(world.GetShadowVolumeCount(), DWorld::kMaxShadowVolumes);
}

TEST_F(World, CullMarksWhatTheCameraCannotSee) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The camera sits at the origin and looks down negative z, with planes at 1 and 100. An object
  // at -60 is thus inside the frustum and can be culled by its LOD distance alone.
  glFrustum(-1, 1, -1, 1, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  DGeode model("m");
  model.SetLODDistances(0, 50);
  int m = AddTestMaterial(&model, "green.tga");
  for (int i = 0; i < 6; i++)
    AddTestGeob(&model, m);
  DWorld world;
  world.Add(&model);
  DMatrix4 front, behind, far;
  front.AddTranslation(DVector3(0, 0, -10));
  behind.AddTranslation(DVector3(0, 0, 10));
  far.AddTranslation(DVector3(0, 0, -60));
  // One case per object: 0 is visible, 1 lies behind the camera, 2 is beyond the LOD distance of
  // 50, 3 will be in a hidden group, 4 will need a higher level, and 5 is visible but starts out
  // marked as culled.
  const DMatrix4* transforms[6] = {&front, &behind, &far, &front, &front, &front};
  for (int i = 0; i < 6; i++)
    world.GetObject(i)->SetTransform(const_cast<DMatrix4*>(transforms[i]));
  world.GetObject(3)->SetGroup(7);
  world.HideGroup(7);
  // An object is drawn from its minimum level upwards: 3 is culled at level 2 below and shown at
  // level 3 later.
  world.GetObject(4)->SetMinLevel(3);
  world.GetObject(5)->SetCulled();  // visible objects are cleared again

  world.Cull(DVector3(0, 0, 0), 2);
  const bool culled[6] = {false, true, true, true, true, false};
  for (int i = 0; i < 6; i++)
    EXPECT_EQ(world.GetObject(i)->IsCulled(), culled[i]) << i;
  EXPECT_FLOAT_EQ(world.GetObject(0)->modelDistance, 10.0f);
  EXPECT_FLOAT_EQ(world.GetObject(0)->geobDistance, 10.0f);

  // The LOD scale stretches model distances; groups show again.
  world.SetLODScale(0.5f);
  world.ShowGroup(7);
  world.Cull(DVector3(0, 0, 0), 3);
  EXPECT_FALSE(world.GetObject(2)->IsCulled());
  // 60 times the scale of 0.5 is 30, which is within 50, so the object shows without having moved.
  EXPECT_FLOAT_EQ(world.GetObject(2)->modelDistance, 30.0f);
  EXPECT_FALSE(world.GetObject(3)->IsCulled());
  EXPECT_FALSE(world.GetObject(4)->IsCulled());

  WarningCapture messages;
  // Groups run from 0 to kMaxGroups - 1, so this is the first number outside. Hiding it has no
  // effect, and the two calls together give a single warning.
  world.HideGroup(DWorld::kMaxGroups);
  EXPECT_FALSE(world.IsGroupHidden(DWorld::kMaxGroups));
  EXPECT_EQ(messages.Total(), 1);
}

}  // namespace
