// VRML import and export: a hand-written file without commas, the pentagon
// fan, files refused for numbers outside their tables, the export compared
// with a golden file and read back by an outside VRML reader and by ours.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testsupport/command.h"
#include "testsupport/messagelog.h"
#include "testsupport/tempdir.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dgeodevrml.h"
#include "zq/model/dmaterial.h"
#include "zq/texture/dglobal.h"

namespace {

// The build supplies the directory as a string macro. The closing slash lets tests append a bare
// file name.
const std::string kData = std::string(TOVIK_TEST_DATA) + "/";

// Copies n floats into a vector, so that a comparison covers the values and not the pointers.
std::vector<float> Floats(const float* p, int n) { return std::vector<float>(p, p + n); }

class VrmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zqGetDGlobal()->textureDefaults.libFlags &= ~DGlobal::LIB_LOAD_TEXTURES;
  }
  TempDir dir;
};

TEST_F(VrmlTest, FileWithoutCommasReadsShapesAndMaterials) {
  MessageLog log;
  DGeode model("plate.dof");
  ASSERT_TRUE(ImportVRML(&model, (kData + "pentagon.wrl").c_str()));
  ASSERT_EQ(model.GetMaterialCount(), 2);
  const DMaterial* red = model.GetMaterial(0);
  EXPECT_FLOAT_EQ(red->GetDiffuse()[0], 1.0f);
  EXPECT_FLOAT_EQ(red->GetDiffuse()[3], 1.0f);  // transparency 0: opaque
  EXPECT_FLOAT_EQ(red->GetEmission()[1], 0.25f);
  EXPECT_FLOAT_EQ(red->GetShininess(), 64.0f);
  // The url keeps only its file name.
  EXPECT_EQ(red->GetTextureName(0), std::string("wood.jpg"));
  EXPECT_FLOAT_EQ(model.GetMaterial(1)->GetDiffuse()[3], 0.5f);

  ASSERT_EQ(model.GetGeobCount(), 2);
  // The pentagon 0..4 becomes the fan (0,1,2), (0,2,3), (0,3,4).
  const DGeob* plate = model.GetGeob(0);
  // Three triangles with three corners each give 9 vertices, because the import doesn't share
  // corners.
  ASSERT_EQ(plate->GetVertexCount(), 9);
  const float* v = plate->GetVertices();
  std::vector<float> xs;
  // Packs x and y into one number as x + 10y, so 12 stands for the point (2, 1) and 21 for (1, 2).
  for (int i = 0; i < 9; i++) xs.push_back(v[3 * i] + 10 * v[3 * i + 1]);
  EXPECT_EQ(xs, (std::vector<float>{0, 1, 12, 0, 12, 21, 0, 21, 10}));
  ASSERT_EQ(plate->GetTexCoordCount(), 9);
  // Offset 16 is 2 x 8, the texture coordinate of the ninth and last corner.
  EXPECT_EQ(Floats(plate->GetTexCoords() + 16, 2), (std::vector<float>{0.5f, 0.5f}));
  EXPECT_EQ(plate->GetBurstCount(), 1);
  EXPECT_EQ(plate->GetBurstLength(0), 27);
  EXPECT_EQ(plate->GetBurstMaterialIndex(0), 0);
  EXPECT_EQ(plate->GetMaterialIndex(), 0);

  // The second shape: normals follow the coordinate indices; the two-corner
  // polygon is dropped with a message.
  const DGeob* quad = model.GetGeob(1);
  // The four-cornered polygon becomes two triangles, and the normals are spread out to one per
  // corner as well.
  EXPECT_EQ(quad->GetVertexCount(), 6);
  EXPECT_EQ(quad->GetNormalCount(), 6);
  EXPECT_FLOAT_EQ(quad->GetNormals()[2], 1.0f);
  EXPECT_EQ(quad->GetMaterialIndex(), 1);
  EXPECT_EQ(log.Count("polygon found (2 sides)"), 1);
}

TEST_F(VrmlTest, NumbersOutsideTheirTablesRefuseTheFile) {
  // Wraps the body in an otherwise complete shape, so the body alone decides why a file is
  // refused. Its closing braces also matter: a list left open inside it runs into a brace, while
  // the case written without the wrapper runs into the end of the file.
  auto shape = [](const std::string& body) {
    return "Shape { appearance Appearance { material Material { } } geometry IndexedFaceSet { " +
           body + " } }";
  };
  // Three points, so coordinate indices 0 to 2 are valid and 3 is the first bad one.
  const std::string coord = "coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] } ";
  struct Case {
    // The text-coordinate count of 7 includes the -1 separator. In the last case no normalIndex is
    // given, so the coordinate indices are used for the normals, and entry 1 already lies past the
    // single normal.
    std::string text, message;
  } cases[] = {
      {shape(coord + "coordIndex [ 0 1 3 -1 ]"), "coordIndex entry 3 outside the 3 entries"},
      {shape(coord + "coordIndex [ 0 1 -7 -1 ]"), "bad entry '-7'"},
      {shape(coord + "coordIndex [ 0 1 x ]"), "bad entry 'x'"},
      {shape(coord + "coordIndex [ 0 1 2"), "bad entry '}'"},
      {"Shape { geometry IndexedFaceSet { coordIndex [ 0 1", "coordIndex list not closed"},
      {shape(coord + "coordIndex 0 1 2"), "coordIndex without its list"},
      {shape("coord Coordinate { point [ 0 0 nan ] }"), "bad entry 'nan'"},
      {shape(coord + "texCoord TextureCoordinate { point [ 0 0 ] } coordIndex [ 0 1 2 ] "
                     "texCoordIndex [ 0 0 0 -1 0 0 0 ]"),
       "#texcoords (7)!= #indices (3)"},
      {shape(coord + "texCoord TextureCoordinate { point [ 0 0 ] } coordIndex [ 0 1 2 ] "
                     "texCoordIndex [ 0 0 1 ]"),
       "texCoordIndex entry 1 outside"},
      {shape(coord + "normal Normal { vector [ 0 1 0 ] } coordIndex [ 0 1 2 ]"),
       "normalIndex entry 1 outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new log for each case, so the count of 1 means one message per refused file and takes in
    // nothing from earlier cases.
    MessageLog log;
    ASSERT_TRUE(TempDir::WriteFile("bad.wrl", c.text));
    DGeode model("bad.dof");
    EXPECT_FALSE(ImportVRML(&model, "bad.wrl"));
    EXPECT_EQ(log.Count(c.message), 1);
  }
  DGeode none("none.dof");
  EXPECT_FALSE(ImportVRML(&none, "missing.wrl"));
}

TEST_F(VrmlTest, ShapeLimitStopsTheImportWithWhatWasRead) {
  std::string text;
  // One shape more than the limit of 200. The import still succeeds, keeps the first 200 and
  // reports the limit once.
  for (int i = 0; i < 201; i++)
    text += "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] } "
            "coordIndex [ 0 1 2 ] } }\n";
  ASSERT_TRUE(TempDir::WriteFile("many.wrl", text));
  MessageLog log;
  DGeode model("many.dof");
  EXPECT_TRUE(ImportVRML(&model, "many.wrl"));
  EXPECT_EQ(model.GetGeobCount(), 200);
  // The shapes have no appearance, and none is made up for them.
  EXPECT_EQ(model.GetMaterialCount(), 0);
  EXPECT_EQ(log.Count("Too many shapes in VRML, max=200"), 1);
}

// Two geobs: a triangle with normals (one of them broken) and a quad.
void FillExportModel(DGeode* model) {
  auto* m = new DMaterial();
  m->SetDiffuse(1, 0.5f, 0.25f, 1);
  m->SetEmission(0.2f, 0, 0, 1);
  m->SetShininess(64);
  m->SetTransparency(0.5f);
  model->AddMaterial(m);
  auto* tri = new DGeob(model);
  const float v[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // The second normal has length 0.1 where 1 is expected. The export reports it and writes a
  // normal pointing up y in its place, which the read-back below checks.
  const float n[] = {0, 0, 1, 0, 0, 0.1f, 0, 0, 1};
  const float uv[] = {0, 0, 1, 0, 0, 1};
  const std::uint16_t i3[] = {0, 1, 2};
  tri->SetVertices(v, 3);
  tri->SetIndices(i3, 3);
  tri->SetNormals(n, 3);
  tri->SetTexCoords(uv, 3);
  // Burst lengths are three times the index count: 3 corners give 9 here, and the quad's 6 give
  // 18.
  tri->AddBurst(0, 9, 0, 3);
  model->AddGeob(tri);
  auto* quad = new DGeob(model);
  const float q[] = {0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
  const std::uint16_t i6[] = {0, 1, 2, 0, 2, 3};
  quad->SetVertices(q, 4);
  quad->SetIndices(i6, 6);
  const float quv[] = {0, 0, 1, 0, 1, 1, 0, 1};
  quad->SetTexCoords(quv, 4);
  quad->AddBurst(0, 18, 0, 3);
  model->AddGeob(quad);
}

TEST_F(VrmlTest, ExportMatchesTheGoldenFileAndReadsBack) {
  DGeode model("cars/car.dof");
  FillExportModel(&model);
  MessageLog log;
  ASSERT_TRUE(DGeodeExportVRML(&model, model.GetName(), "car.wrl", 0));
  EXPECT_EQ(log.Count("Weird normal (0.000 0.000 0.100) detected."), 1);
  const std::string written = TempDir::ReadFile("car.wrl");
  // The whole text is compared, so any change to the exporter's layout or number format needs a
  // new golden file.
  EXPECT_EQ(written, TempDir::ReadFile(kData + "car_golden.wrl"));
  // The mesh names come from the model name without directory and extension, followed by a
  // two-digit number that starts at 01.
  EXPECT_NE(written.find("DEF car_01 Transform"), std::string::npos);
  EXPECT_NE(written.find("DEF car_02 Transform"), std::string::npos);

  // Our own reader: the same corners in the same order.
  DGeode back("back.dof");
  ASSERT_TRUE(ImportVRML(&back, "car.wrl"));
  ASSERT_EQ(back.GetGeobCount(), 2);
  // The quad was written from 4 shared vertices, but reading unfolds them into 6, one per corner.
  EXPECT_EQ(back.GetGeob(1)->GetVertexCount(), 6);
  // Offset 6 is the third corner, which is vertex 2 of the quad at (1, 1, 1).
  EXPECT_EQ(Floats(back.GetGeob(1)->GetVertices() + 6, 3), (std::vector<float>{1, 1, 1}));
  EXPECT_FLOAT_EQ(back.GetGeob(0)->GetNormals()[4], 1.0f);  // the broken normal written up
  EXPECT_FLOAT_EQ(back.GetMaterial(0)->GetTransparency(), 0.5f);

  // An outside reader accepts it and sees both face sets.
  if (tsRunCommand("command -v tovrmlx3d").empty()) GTEST_SKIP() << "tovrmlx3d is not installed";
  // The command's output is all that comes back, so the exit status is echoed into it as text.
  // Error output is merged in as well, or the search for warnings below would miss it.
  const std::string x3d =
      tsRunCommand("tovrmlx3d '" + dir.File("car.wrl") + "' --encoding=xml 2>&1; echo rc=$?");
  EXPECT_NE(x3d.find("rc=0"), std::string::npos) << x3d;
  EXPECT_NE(x3d.find("DEF=\"car_01\""), std::string::npos) << x3d;
  EXPECT_NE(x3d.find("DEF=\"car_02-COORD\""), std::string::npos) << x3d;
  EXPECT_EQ(x3d.find("Warning"), std::string::npos) << x3d;
}

TEST_F(VrmlTest, NamesAreValidAndQuotesEscaped) {
  // A VRML name can't start with a digit or contain spaces, quotes or commas. The export puts an
  // underscore in front and turns each such character into one, so the comma and space become two.
  DGeode model("2 we\"ird, name.dof");
  FillExportModel(&model);
  model.GetMaterial(0)->SetName("x");
  ASSERT_TRUE(DGeodeExportVRML(&model, model.GetName(), "odd.wrl", 0));
  // Appending adds the meshes again without a second header.
  ASSERT_TRUE(DGeodeExportVRML(&model, model.GetName(), "odd.wrl", VRML_APPEND));
  const std::string text = TempDir::ReadFile("odd.wrl");
  EXPECT_NE(text.find("DEF _2_we_ird__name_01 Transform"), std::string::npos);
  // The search starts at position 1 to step over the header at the start of the file, so a hit
  // would be a second header.
  EXPECT_EQ(text.find("#VRML", 1), std::string::npos);
  // The material has no texture, and the export writes this fixed name for it.
  EXPECT_NE(text.find("url \"texture_not_found.jpg\""), std::string::npos);
  // The compatibility mode: CR LF throughout and the wrapper per mesh.
  ASSERT_TRUE(DGeodeExportVRML(&model, "car.dof", "compat.wrl", VRML_COMPAT));
  const std::string compat = TempDir::ReadFile("compat.wrl");
  EXPECT_NE(compat.find("DEF MESH_car Transform {\r\n"), std::string::npos);
  // Walks through every line feed and requires a carriage return just before it.
  for (size_t p = compat.find('\n'); p != std::string::npos; p = compat.find('\n', p + 1))
    ASSERT_EQ(compat[p - 1], '\r');
  DGeode back("back.dof");
  EXPECT_TRUE(ImportVRML(&back, "compat.wrl"));
  EXPECT_EQ(back.GetGeobCount(), 2);

  // A texture name with a quote, read from a file, is written escaped.
  ASSERT_TRUE(TempDir::WriteFile("q.wrl", "Shape { appearance Appearance { material Material { } "
                                          "texture ImageTexture { url \"dir/a\\\"b.jpg\" } } "
                                          "geometry IndexedFaceSet { } }"));
  // The reader turns the escaped quote back into a plain one and drops the directory, which leaves
  // a"b.jpg. The writer must escape the quote again, or the string in the new file would end after
  // the a.
  DGeode quoted("q.dof");
  ASSERT_TRUE(ImportVRML(&quoted, "q.wrl"));
  ASSERT_TRUE(DGeodeExportVRML(&quoted, "q.dof", "q_out.wrl", 0));
  EXPECT_NE(TempDir::ReadFile("q_out.wrl").find("url \"a\\\"b.jpg\""), std::string::npos);

  MessageLog log;
  // The directory doesn't exist, so the file can't be opened, and the export returns false with
  // one message.
  EXPECT_FALSE(DGeodeExportVRML(&model, "car.dof", "no/such/dir/x.wrl", 0));
  EXPECT_EQ(log.Count("can't open file"), 1);
}

}  // namespace
