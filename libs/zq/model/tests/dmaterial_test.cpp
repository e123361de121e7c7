// Materials without a display: defaults, names, the shader key, layers and
// the MAT0 details that need no texture.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dofbytes.h"
#include "testsupport/tempdir.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/model/dmateriallayer.h"
#include "zq/texture/dglobal.h"

namespace {

TEST(DMaterial, NewMaterialHasTheDefaults) {
  DMaterial m;
  // The alpha values differ on purpose: ambient starts at 0.2 in all four components, while
  // diffuse, specular and emission start opaque.
  const float ambient[4] = {0.2f, 0.2f, 0.2f, 0.2f}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f},
              black[4] = {0, 0, 0, 1};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(m.GetAmbient()[i], ambient[i]);
    EXPECT_EQ(m.GetDiffuse()[i], diffuse[i]);
    EXPECT_EQ(m.GetSpecular()[i], black[i]);
    EXPECT_EQ(m.GetEmission()[i], black[i]);
  }
  // Of the seven values only those at index 2 and 3 start at 1.
  const float uvw[7] = {0, 0, 1, 1, 0, 0, 0};
  for (int i = 0; i < 7; i++)
    EXPECT_EQ(m.GetUVW(i), uvw[i]);
  EXPECT_EQ(m.GetShininess(), 0.0f);
  EXPECT_EQ(m.GetBlendMode(), 0);
  EXPECT_EQ(m.GetFlags(), 0);
  EXPECT_EQ(m.GetPassCount(), 1);
  EXPECT_EQ(m.GetFlatColor().GetRGBA(), 0x000000FFu);
  EXPECT_EQ(m.GetTexture(0), nullptr);
  EXPECT_EQ(m.GetShader(), nullptr);
  m.SetBlended();
  EXPECT_TRUE(m.IsBlended());
  m.ClearBlended();
  EXPECT_FALSE(m.IsBlended());
}

TEST(DMaterial, MakeNameNormalises) {
  // Letters are lower-cased, spaces become underscores, other punctuation and bytes outside ASCII
  // are dropped, and a dot cuts off the rest. "Body Paint-2.001" loses ".001", then the hyphen,
  // and ends as "body_paint2". A name may end up empty.
  const std::pair<const char*, const char*> cases[] = {
      {"Body Paint-2.001", "body_paint2"},
      {"Chrome Trim.002", "chrome_trim"},
      {"!!--..", ""},
      {"a_B c", "a_b_c"},
      {"x\xe9y", "xy"},
      {"", ""},
  };
  for (const auto& [in, out] : cases)
    EXPECT_STREQ(DMaterial::MakeName(in), out) << in;
  // Null is accepted and gives an empty string, not a null pointer.
  EXPECT_STREQ(DMaterial::MakeName(nullptr), "");
}

TEST(DMaterial, ShaderKeyJoinsSkinFolderAndName) {
  const struct {
    const char* path;
    const char* material;
    int skin;
    const char* key;
  } cases[] = {
      {"data/cars/x/car.dof", "body", 0, "skin0/data/cars/x/body"},
      {"Data\\Cars\\X\\car.dof", "Body", 3, "skin3/data\\cars\\x\\body"},
      {"car.dof", "glass", 1, "skin1/glass"},
      {"a.b/car.dof", "n.x", 0, "skin0/a.b/n"},
  };
  // The key is "skin", the number, a slash, the folder of the path and the normalised name. The
  // path is cut after its last separator of either kind and lower-cased, but backslashes stay. In
  // "a.b/car.dof" the folder keeps its dot while the material "n.x" becomes "n". Without a folder
  // no second slash appears: "skin1/glass".
  for (const auto& c : cases) {
    qstring key;
    DMaterial::MakeShaderKey(c.path, c.material, c.skin, &key);
    EXPECT_STREQ(key.cstr(), c.key) << c.path;
  }
}

TEST(DMaterial, AtMostNineExtraLayers) {
  DMaterial m;
  // Counting starts at 1 because pass 0 is the material itself, which is why GetLayer(0) is null
  // below. Nine layers fit. They are not deleted here: an accepted layer belongs to the material.
  for (int i = 1; i < DMaterial::kMaxLayers; i++)
    EXPECT_TRUE(m.AddLayer(new DMaterialLayer()));
  Messages messages;
  // A refused layer stays with the caller, so it can live on the stack.
  DMaterialLayer refused;
  EXPECT_FALSE(m.AddLayer(&refused));
  EXPECT_EQ(messages.Count("DMaterial::AddLayer(); max (10) reached"), 1);
  EXPECT_EQ(m.GetPassCount(), 10);
  EXPECT_EQ(m.GetLayer(0), nullptr);
  EXPECT_NE(m.GetLayer(9), nullptr);
}

TEST(DMaterial, MaterialsWithoutShaderAreReportedAndMultiSubRenamed) {
  // Creates the global before messages are collected, so that anything it reports about itself
  // stays out of the log.
  zqGetDGlobal();
  DofBytes b;
  // The last argument asks for two sub-materials, and having any makes the import rename the outer
  // material to "multisub".
  b.Material("Outer", {}, 2);
  Messages messages;
  DMaterial m;
  std::unique_ptr<QFile> file(b.Open("cars/x/car.dof"));
  ASSERT_TRUE(m.ImportDOF(file.get(), nullptr));
  EXPECT_STREQ(m.GetName().cstr(), "multisub");
  EXPECT_EQ(m.GetSubMaterialCount(), 2);
  // The report names the material as it was read, "outer", not by its new name. The path comes
  // from the file, since no model is passed.
  EXPECT_EQ(messages.Count("No shader found for material 'outer' in 'cars/x/car.dof' (default '<no "
                           "texture>')"),
            1);
  EXPECT_EQ(messages.Count("No shader found for material 'sub1'"), 1);
}

TEST(DMaterial, ARegisteredWorldIsAskedAndAShaderSkipsTheReport) {
  // With a world registered the look-up runs; the material carries whatever
  // shader it is given by the scene afterwards.
  int worldStandIn = 0;
  // The integer is no world, so this holds only while the look-up does not read through the
  // pointer. It is reset below, before the integer goes out of scope.
  zqGetDGlobal()->SetWorld(reinterpret_cast<DWorld*>(&worldStandIn));
  DofBytes b;
  b.Material("Paint");
  DMaterial m;
  std::unique_ptr<QFile> file(b.Open());
  EXPECT_TRUE(m.ImportDOF(file.get(), nullptr));
  EXPECT_EQ(m.GetShader(), nullptr);
  zqGetDGlobal()->SetWorld(nullptr);

  int shaderStandIn = 0;
  DMaterial shaded;
  // Set before the import, because the import decides by it whether a missing shader is reported.
  // No world is registered at this point, so the shader alone keeps the log quiet.
  shaded.SetShader(reinterpret_cast<DShader*>(&shaderStandIn));
  Messages messages;
  file.reset(b.Open());
  EXPECT_TRUE(shaded.ImportDOF(file.get(), nullptr));
  EXPECT_EQ(messages.Count("No shader found"), 0);
}

TEST(DMaterial, ValuesRoundTripThroughTheChunk) {
  DMaterial m;
  m.SetName("a");
  m.SetClassName("Standard");
  m.SetAmbient(0.1f, 0.2f, 0.3f, 0.4f);
  m.SetSpecular(0.5f, 0.6f, 0.7f, 0.8f);
  m.SetShininess(33);
  m.SetTransparency(0.75f);
  m.SetBlendMode(1);
  // Each entry gets its own value, so a shifted or swapped slot would show: index 6 holds 6.5.
  for (int i = 0; i < 7; i++)
    m.SetUVW(i, static_cast<float>(i) + 0.5f);
  // Two levels of sub-materials check that the chunk is written and read recursively. Each parent
  // takes over the child it is given.
  auto* sub = new DMaterial();
  sub->SetName("inner");
  sub->AddSubMaterial(new DMaterial());
  m.AddSubMaterial(sub);
  TempDir dir;
  {
    // The scope closes the writer before the file is read back below.
    QFile out("m.bin", QFile::WRITE);
    ASSERT_TRUE(m.ExportDOF(&out));
  }
  zqGetDGlobal();
  DMaterial back;
  QFile in("m.bin", QFile::READ);
  ASSERT_TRUE(back.ImportDOF(&in, nullptr));
  EXPECT_STREQ(back.GetClassName().cstr(), "Standard");
  // Exact comparison is right here: the same 32-bit values are written and read, with no
  // arithmetic in between.
  EXPECT_EQ(back.GetAmbient()[3], 0.4f);
  EXPECT_EQ(back.GetSpecular()[2], 0.7f);
  EXPECT_EQ(back.GetShininess(), 33.0f);
  EXPECT_EQ(back.GetTransparency(), 0.75f);
  EXPECT_TRUE(back.IsBlended());
  EXPECT_EQ(back.GetUVW(6), 6.5f);
  ASSERT_EQ(back.GetSubMaterialCount(), 1);
  EXPECT_EQ(back.GetSubMaterial(0)->GetSubMaterialCount(), 1);
}

}  // namespace
