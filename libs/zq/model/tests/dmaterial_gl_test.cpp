// Materials with a real OpenGL context: texture layers from image files and
// the texture pool, magenta transparency, the environment-map layer, the
// OpenGL state a pass sets, the shader entry writer, and texture names kept
// through a load and save.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dofbytes.h"
#include "glfixture.h"
#include "naxo/app/qopengl.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qsystem.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/model/dmateriallayer.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexture.h"

namespace {

// The cast gives null both for an empty layer and for a texture of another class, so either case
// becomes -1. That matches no real width, and a wrong layer shows up as a failed comparison
// instead of a crash.
int ImageWidth(const DMaterial& m, int layer) {
  const auto* t = dynamic_cast<const DBitMapTexture*>(m.GetTexture(layer));
  return t ? t->GetImageWidth() : -1;
}

class DMaterialGL : public GLFixture {};

TEST_F(DMaterialGL, TwoMaterialsShareOnePooledTexture) {
  WriteBmp("a.bmp", 2, 2, true);
  WriteBmp("b.bmp", 2, 2, false);
  // Held by pointer so that it can be destroyed in the middle of the test, while second still uses
  // the shared texture.
  auto first = std::make_unique<DMaterial>();
  DMaterial second, plain;
  Messages messages;
  ASSERT_TRUE(first->LoadImage("a.bmp", nullptr, nullptr));
  ASSERT_TRUE(second.LoadImage("A.BMP", nullptr, nullptr));  // lower-cased: the same path
  ASSERT_TRUE(plain.LoadImage("b.bmp", nullptr, nullptr));
  EXPECT_EQ(messages.Count("failed to load image"), 0) << messages.All();
  // Only the material whose load put the texture in the pool reports it as created here. The
  // second load finds the same entry and adds a reference, which gives one pointer and a count of
  // 2.
  EXPECT_TRUE(first->IsTextureCreatedHere(0));
  EXPECT_FALSE(second.IsTextureCreatedHere(0));
  EXPECT_EQ(first->GetTexture(0), second.GetTexture(0));
  EXPECT_EQ(second.GetTexture(0)->GetRefCount(), 2);
  // Magenta in a .bmp is transparency: both users are blended.
  EXPECT_TRUE(first->IsBlended());
  EXPECT_TRUE(second.IsBlended());
  EXPECT_TRUE(second.GetTexture(0)->HasAlpha());
  EXPECT_FALSE(plain.IsBlended());
  // The first texture names a nameless material; wraps repeat.
  EXPECT_STREQ(first->GetName().cstr(), "a.bmp");
  EXPECT_STREQ(second.GetTexture(0)->GetName(), "a.bmp");
  EXPECT_EQ(second.GetTexture(0)->GetWrap(0), GL_REPEAT);
  // Destroying the material that created the texture must only give up its own reference. The
  // count falls from 2 to 1 and second's pointer stays usable.
  first.reset();
  EXPECT_EQ(second.GetTexture(0)->GetRefCount(), 1);

  // A missing image still gives a layer, and a warning naming everything.
  DGeode model("cars/x/car.dof");
  DMaterial missing;
  missing.SetName("paint");
  // The result tells whether a layer was added, not whether the image was found. It is true here
  // without a file, and false only further down, where the layer table is full.
  EXPECT_TRUE(missing.LoadImage("nothere.tga", nullptr, &model));
  EXPECT_EQ(missing.GetTextureCount(), 1);
  EXPECT_EQ(messages.Count(
                "Material 'paint' of geode 'cars/x/car.dof' failed to load image 'nothere.tga'"),
            1);
}

// The limit holds on three paths: stub textures, image loads and names read from a chunk. The
// first two refuse with false, while the chunk reader goes on and still succeeds.
TEST_F(DMaterialGL, TenLayersAtMost) {
  DMaterial m;
  for (int i = 0; i < DMaterial::kMaxTextures; i++)
    EXPECT_TRUE(m.AddStubTexture());
  EXPECT_FALSE(m.AddStubTexture());
  // No x.bmp was written, but that is not the cause of the false: a missing image alone still adds
  // a layer and returns true. The refusal comes from the ten layers already in use.
  EXPECT_FALSE(m.LoadImage("x.bmp", nullptr, nullptr));
  EXPECT_EQ(m.GetTextureCount(), 10);
  EXPECT_STREQ(m.GetTexture(9)->GetName(), "q_generated");
  // Valid layers are 0 to 9. The first index past them must give null, not a read beyond the
  // table.
  EXPECT_EQ(m.GetTexture(10), nullptr);

  // More than ten names in a file: the rest are read and dropped silently.
  std::vector<std::string> names;
  names.reserve(12);
  for (int i = 0; i < 12; i++)
    names.push_back("t" + std::to_string(i) + ".tga");
  DofBytes many;
  many.Material("m", names);
  // With loading switched off no image files are needed. The names still take up layers, so the
  // limit can be checked on both counts: 12 names go in, 10 layers and 10 names remain.
  zqGetDGlobal()->textureDefaults.libFlags &= ~DGlobal::LIB_LOAD_TEXTURES;
  DMaterial read;
  std::unique_ptr<QFile> file(many.Open());
  EXPECT_TRUE(read.ImportDOF(file.get(), nullptr));
  EXPECT_EQ(read.GetTextureCount(), 10);
  EXPECT_EQ(read.GetTextureNameCount(), 10);
}

// Texture names resolve through the search path, the model's texture folder,
// then "images/".
TEST_F(DMaterialGL, TextureNamesResolveInOrder) {
  QMakeDir("images");
  QMakeDir("tex");
  QMakeDir("search");
  // Each copy of wood.bmp has its own size: 2 in images, 4 in tex and later 16 in search. The
  // width read back therefore tells which folder was used.
  WriteBmp("images/wood.bmp", 2, 2, false);
  WriteBmp("tex/wood.bmp", 4, 4, false);
  // This name exists in images alone, so it shows that a miss in the model's texture folder goes
  // on to the next place instead of ending the search.
  WriteBmp("images/only.bmp", 8, 8, false);
  DofBytes b;
  b.Id("DOF1").I32(0).Begin("MATS").I32(1).Material("m", {"Wood.bmp", "only.bmp"}).End();
  b.Id("EDOF");

  Messages messages;
  DGeode model("m.dof");
  // The folder has to be set before the import, because the names are resolved while the material
  // chunk is being read.
  model.SetTextureDir("tex");
  std::unique_ptr<QFile> file(b.Open());
  ASSERT_TRUE(model.ImportDOF(file.get()));
  EXPECT_EQ(messages.Count("failed to load image"), 0) << messages.All();
  EXPECT_EQ(ImageWidth(*model.GetMaterial(0), 0), 4);  // tex/ before images/
  EXPECT_EQ(ImageWidth(*model.GetMaterial(0), 1), 8);
  EXPECT_STREQ(model.GetMaterial(0)->GetTexture(0)->GetName(), "wood.bmp");

  // Without a model: "images/" only.
  DofBytes mat;
  mat.Material("m", {"wood.bmp"});
  DMaterial alone;
  file.reset(mat.Open());
  // With a null model there is no texture folder to ask. The width of 2 comes from images,
  // although tex still holds a wood.bmp of width 4.
  ASSERT_TRUE(alone.ImportDOF(file.get(), nullptr));
  EXPECT_EQ(ImageWidth(alone, 0), 2);

  // The search path comes first.
  WriteBmp("search/wood.bmp", 16, 16, false);
  // The search path is global and would affect the loads above, so it is extended only now. The
  // model keeps its tex folder, and the width of 16 shows that the search path wins over it.
  zqGetDGlobal()->searchPath.Add("search");
  DGeode searched("s.dof");
  searched.SetTextureDir("tex");
  file.reset(b.Open());
  ASSERT_TRUE(searched.ImportDOF(file.get()));
  EXPECT_EQ(ImageWidth(*searched.GetMaterial(0), 0), 16);
}

TEST_F(DMaterialGL, TextureNamesSurviveALoadAndSave) {
  // The names must survive even though no image is read. Each still gets a layer, hence the
  // texture count of 2.
  zqGetDGlobal()->textureDefaults.libFlags &= ~DGlobal::LIB_LOAD_TEXTURES;
  DofBytes bytes;
  bytes.Material("Wood", {"Wood.TGA", "Grain.tga"});
  DMaterial loaded;
  std::unique_ptr<QFile> file(bytes.Open());
  ASSERT_TRUE(loaded.ImportDOF(file.get(), nullptr));
  EXPECT_EQ(loaded.GetTextureCount(), 2);
  EXPECT_STREQ(loaded.GetTextureName(0), "wood.tga");

  // A material that has a shader keeps the names without loading them, and
  // writes them back.
  int shaderStandIn = 0;
  DMaterial withShader;
  // The integer is no shader; its address only makes the pointer non-null. This works as long as
  // nothing called here reads through it.
  withShader.SetShader(reinterpret_cast<DShader*>(&shaderStandIn));
  file.reset(bytes.Open());
  ASSERT_TRUE(withShader.ImportDOF(file.get(), nullptr));
  EXPECT_EQ(withShader.GetTextureCount(), 0);
  for (DMaterial* m : {&loaded, &withShader}) {
    {
      // The inner scope destroys the writer before the same file is opened for reading, so that
      // all the bytes have reached it.
      QFile out("m.bin", QFile::WRITE);
      ASSERT_TRUE(m->ExportDOF(&out));
    }
    DMaterial back;
    QFile in("m.bin", QFile::READ);
    ASSERT_TRUE(back.ImportDOF(&in, nullptr));
    // For withShader the texture count was 0, yet two names come back. Export must therefore write
    // from the list of names, not from the layers.
    ASSERT_EQ(back.GetTextureNameCount(), 2);
    EXPECT_STREQ(back.GetTextureName(0), "wood.tga");
    EXPECT_STREQ(back.GetTextureName(1), "grain.tga");
  }
}

TEST_F(DMaterialGL, EnvironmentLayerPaintsInOnePass) {
  // The image does not exist and is not needed, since the test compares only the address of this
  // object with the layer's texture.
  DBitMapTexture env("nothere.tga");
  // Must be set before the import, which takes the texture of the new layer from here.
  zqGetDGlobal()->environmentMap = &env;
  DofBytes b;
  // A value of 1 in MCFL asks for the environment layer. The chunk holds nothing else, which also
  // shows that a material may leave out its other sub-chunks.
  b.Begin("MAT0").Begin("MCFL").I32(1).End().Id("MEND").End();
  DMaterial m;
  std::unique_ptr<QFile> file(b.Open());
  ASSERT_TRUE(m.ImportDOF(file.get(), nullptr));
  // Pass 0 is the material itself and pass 1 the environment layer, so one extra layer makes two
  // passes.
  ASSERT_EQ(m.GetPassCount(), 2);
  ASSERT_NE(m.GetLayer(1), nullptr);
  EXPECT_EQ(m.GetLayer(1)->texture, &env);
  EXPECT_EQ(m.GetLayer(1)->type, DMaterialLayer::TYPE_SPHERE_ENVIRONMENT);
  EXPECT_FLOAT_EQ(m.GetLayer(1)->blendFactor, 0.4f);
  // Folding the layer into the first pass takes a second texture unit and the add mode. On a
  // context without them the results expected below would not hold, so the test stops here.
  ASSERT_TRUE(context->HasExtension(QGLEXT_MULTITEXTURE) && context->HasExtension(QGLEXT_ENV_ADD));
  // The result says whether the pass still has to be drawn. Pass 0 sets up both units and returns
  // true; pass 1 then has nothing left to do.
  EXPECT_TRUE(m.PrepareToPaint(0));
  EXPECT_FALSE(m.PrepareToPaint(1));  // already applied on the second unit
  m.UnprepareLayer(0);
  EXPECT_EQ(QCheckGLErrors("env"), false);
  // The global must let go of env before it leaves scope. The second half also depends on there
  // being no default map.
  zqGetDGlobal()->environmentMap = nullptr;
  env.Detach();

  // Without a default map: one warning per process, no layer.
  Messages messages;
  // Two imports meet the missing map but only one warning is expected. As it is issued once per
  // process, an earlier test reaching the same path would use it up and make this count 0.
  for (int i = 0; i < 2; i++) {
    DMaterial none;
    file.reset(b.Open());
    ASSERT_TRUE(none.ImportDOF(file.get(), nullptr));
    EXPECT_EQ(none.GetPassCount(), 1);
  }
  EXPECT_EQ(messages.Count("DMaterial:ImportDOF(<no_geode>); can't create envmap; lacking default"),
            1);
}

TEST_F(DMaterialGL, PreparingSetsColoursAndBlending) {
  DMaterial m;
  m.SetDiffuse(0.5f, 0.25f, 1, 1);
  // Mode 1 does two things at once: it turns blending on and depth writes off. Both are read back
  // from OpenGL below.
  m.SetBlendMode(1);
  ASSERT_TRUE(m.PrepareToPaint(0));
  float diffuse[4];
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  EXPECT_FLOAT_EQ(diffuse[1], 0.25f);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  GLboolean depthWrites = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  EXPECT_FALSE(depthWrites);
  GLint env = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
  EXPECT_EQ(env, GL_REPLACE);
  // PrepareToPaint leaves the texture environment on GL_REPLACE, and this call puts GL_MODULATE
  // back. The two belong together, or the next thing painted inherits the wrong mode.
  m.UnprepareLayer(0);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
  EXPECT_EQ(env, GL_MODULATE);

  m.SetBlendMode(0);
  m.PrepareToPaint(0);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  m.SetBlendMode(2);
  // Mode 0 has just switched blending off. It is switched on by hand so that the check below
  // proves that an unsupported mode disables it, besides giving the message.
  glEnable(GL_BLEND);
  Messages messages;
  m.PrepareToPaint(0);
  EXPECT_EQ(messages.Count("DMaterial:PrepareToPaint; unsupported blend mode 2"), 1);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  // The flag means that blending is left alone, not that it is turned off. Mode 2 is still set and
  // would disable it, but the state enabled by the caller stays.
  m.SetFlags(DMaterial::FLAG_NO_BLENDING);
  glEnable(GL_BLEND);
  m.PrepareToPaint(0);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));

  // An extra layer blends by its factor as a constant colour.
  DMaterialLayer layer(nullptr, DMaterialLayer::TYPE_SPHERE_ENVIRONMENT, 0.5f);
  // Cleared first, so that blending found enabled afterwards must come from Prepare. The layer has
  // no texture, and Prepare still succeeds.
  glDisable(GL_BLEND);
  EXPECT_TRUE(layer.Prepare());
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  float blendColour[4] = {};
  glGetFloatv(GL_BLEND_COLOR, blendColour);
  EXPECT_FLOAT_EQ(blendColour[2], 0.5f);
  GLint source = 0;
  glGetIntegerv(GL_BLEND_SRC, &source);
  EXPECT_EQ(source, GL_CONSTANT_COLOR);
  // Prepare left coordinate generation on. It is global state, so it is turned off by hand before
  // other materials are prepared.
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);

  // Flat colour: untextured, the colour as the diffuse.
  DMaterial flat;
  // The stub would normally make this material textured. It shows that the flat colour flag takes
  // precedence over an existing layer.
  flat.AddStubTexture();
  flat.SetFlags(DMaterial::FLAG_FLAT_COLOR);
  // Channels from 0 to 255 become 0 to 1 for OpenGL: 255 gives 1.0, and 51 / 255 gives the 0.2
  // expected in the blue component.
  flat.SetFlatColor(QColor(255, 0, 51, 255));
  glEnable(GL_TEXTURE_2D);
  flat.PrepareToPaint(0);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  EXPECT_FLOAT_EQ(diffuse[0], 1.0f);
  EXPECT_FLOAT_EQ(diffuse[2], 0.2f);

  // A textured material binds and enables its first layer.
  DMaterial textured;
  textured.AddStubTexture();
  // Turned off so that the enabled state seen below can only come from PrepareToPaint.
  glDisable(GL_TEXTURE_2D);
  textured.PrepareToPaint(0);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<unsigned>(bound), textured.GetTexture(0)->GetGLName());
}

TEST_F(DMaterialGL, ShaderEntryNamesTheFirstTexture) {
  // The magenta in this image gives the texture alpha, which selects the transparent form of the
  // entry. The wood image has none and gets the short form.
  WriteBmp("glass.bmp", 2, 2, true);
  WriteBmp("wood.bmp", 2, 2, false);
  DMaterial glass, wood, bare;
  glass.SetName("glass");
  glass.LoadImage("glass.bmp", nullptr, nullptr);
  wood.SetName("wood");
  wood.LoadImage("wood.bmp", nullptr, nullptr);
  bare.SetName("bare");
  {
    QFile out("entries.shd", QFile::WRITE);
    EXPECT_TRUE(glass.WriteShader(&out));
    EXPECT_TRUE(wood.WriteShader(&out));
    // False means that no usable entry was written, but the file still gets a line for the
    // material: the last line of the expected text.
    EXPECT_FALSE(bare.WriteShader(&out));
  }
  // The whole text is compared, so the order of the entries, the indentation and the line ends
  // count too. The file can be read here because the scope above has closed it.
  EXPECT_EQ(TempDir::ReadFile("entries.shd"),
            "shader_glass~vf_standard_transparent\n{\n  layer0\n  {\n    map=glass.bmp\n"
            "    ; Map has transparency so enable blending\n    alpha_to_coverage=1\n"
            "    alphafunc=gequal 128\n    ; Real blending\n    ;blendfunc=blend\n"
            "    ;depthwrite=0\n  }\n}\n"
            "shader_wood~vf_standard\n{\n  layer0\n  {\n    map=wood.bmp\n  }\n}\n"
            ";shader_bare (has no texture)\n");
}

}  // namespace
