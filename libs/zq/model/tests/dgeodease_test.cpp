// ASE import: a hand-written scene read keyword by keyword, files that name
// numbers outside their tables refused, the limits, texture paths kept inside
// the model folder, and a cross-check against an outside ASE reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/command.h"
#include "testsupport/messagelog.h"
#include "testsupport/tempdir.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dgeodease.h"
#include "zq/model/dmaterial.h"
#include "zq/texture/dglobal.h"

namespace {

const std::string kFixture = std::string(TOVIK_TEST_DATA) + "/two_boxes.ase";

class AseTest : public ::testing::Test {
 protected:
  // With loading off the images named in the scenes need not exist on disk; their names are
  // checked through the log.
  void SetUp() override {
    zqGetDGlobal()->textureDefaults.libFlags &= ~DGlobal::LIB_LOAD_TEXTURES;
  }
  // Imports text written to a file in the test folder.
  bool ImportText(const std::string& text) {
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and cannot be used
    // in a function that returns bool.
    EXPECT_TRUE(TempDir::WriteFile("t.ase", text));
    return DGeodeImportASE(&model, &corners, "t.ase");
  }
  TempDir dir;
  DGeode model{"ase.dof"};
  std::vector<int> corners;
};

// One mesh object around a face list (vertices 0..2 exist).
std::string Mesh(const std::string& faces, const std::string& extra = "", int numFaces = 1) {
  // numFaces is written as given and not counted from faces, so a test can declare 0 or 30000
  // faces and supply one. extra lands after the face list but inside the mesh block, when the
  // vertex and face counts have already been read.
  return "*MATERIAL_LIST { *MATERIAL_COUNT 1 *MATERIAL 0 { *MATERIAL_NAME \"m\" } }\n"
         "*GEOMOBJECT { *MESH { *MESH_NUMVERTEX 3 *MESH_NUMFACES " +
         std::to_string(numFaces) +
         "\n*MESH_VERTEX_LIST { *MESH_VERTEX 0 0 0 0 *MESH_VERTEX 1 1 0 0 *MESH_VERTEX 2 0 1 0 }\n"
         "*MESH_FACE_LIST { " +
         faces + " }\n" + extra + " } *MATERIAL_REF 0 }\n";
}
std::string Face(int n, int a, int b, int c, int m) {
  return "*MESH_FACE " + std::to_string(n) + ": A: " + std::to_string(a) +
         " B: " + std::to_string(b) + " C: " + std::to_string(c) +
         " AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1 *MESH_MTLID " + std::to_string(m) + "\n";
}

TEST_F(AseTest, SceneReadsEveryKeyword) {
  MessageLog log;
  ASSERT_TRUE(DGeodeImportASE(&model, &corners, kFixture.c_str()));
  ASSERT_EQ(model.GetMaterialCount(), 2);
  const DMaterial* paint = model.GetMaterial(0);
  EXPECT_EQ(paint->GetName(), "paint");
  EXPECT_EQ(paint->GetClassName(), "Standard");
  EXPECT_FLOAT_EQ(paint->GetDiffuse()[0], 0.8f);
  EXPECT_FLOAT_EQ(paint->GetDiffuse()[3], 0.75f);  // 1 - transparency
  EXPECT_FLOAT_EQ(paint->GetTransparency(), 0.25f);
  EXPECT_FLOAT_EQ(paint->GetShininess(), 32.0f);
  EXPECT_FLOAT_EQ(paint->GetAmbient()[2], 0.3f);
  EXPECT_FLOAT_EQ(paint->GetSpecular()[1], 0.9f);
  EXPECT_FLOAT_EQ(paint->GetUVW(2), 2.0f);
  // The bitmap keeps only its file name: nothing of the path in the file.
  EXPECT_NE(log.DebugText().find("material image paint.tga"), std::string::npos);
  const std::string debug = log.DebugText();
  // Looks at the first path tried, from its mark to the end of that line: the folder part of the
  // path in the scene file must not show up there.
  const size_t tried = debug.find("  try '");
  ASSERT_NE(tried, std::string::npos);
  EXPECT_EQ(debug.substr(tried, debug.find('\n', tried) - tried).find("textures"),
            std::string::npos);

  ASSERT_EQ(model.GetGeobCount(), 2);
  const DGeob* quad = model.GetGeob(0);
  // Corners are not shared between faces: two triangles give 2 * 3 = 6 vertices.
  ASSERT_EQ(quad->GetVertexCount(), 6);
  ASSERT_EQ(quad->GetIndexCount(), 6);
  // (1, 2, 3) becomes (1, 3, -2): Z up turns to Y up.
  EXPECT_EQ((std::vector<float>(quad->GetVertices(), quad->GetVertices() + 3)),
            (std::vector<float>{1, 3, -2}));
  // Normals (0, 0, 1) point up.
  EXPECT_FLOAT_EQ(quad->GetNormals()[1], 1.0f);
  EXPECT_FLOAT_EQ(quad->GetNormals()[3 * 5 + 1], 1.0f);
  // U tiling 2 maps u = 0 to -0.5 and u = 1 to 1.5.
  ASSERT_EQ(quad->GetTexCoordCount(), 6);
  // Tiling is applied about the middle of the picture: (0 - 0.5) * 2 + 0.5 = -0.5 and (1 - 0.5) *
  // 2 + 0.5 = 1.5.
  EXPECT_FLOAT_EQ(quad->GetTexCoords()[0], -0.5f);
  EXPECT_FLOAT_EQ(quad->GetTexCoords()[2], 1.5f);
  EXPECT_FLOAT_EQ(quad->GetTexCoords()[5], 1.0f);
  EXPECT_EQ(quad->GetBurstCount(), 1);

  // The second mesh: material numbers 2, 1, 2 make three bursts.
  const DGeob* strip = model.GetGeob(1);
  EXPECT_EQ(strip->GetMaterialIndex(), 1);
  ASSERT_EQ(strip->GetBurstCount(), 3);
  for (int b = 0; b < 3; b++) {
    // Burst positions count floats, so a triangle takes 3 corners * 3 floats = 9 and burst b
    // starts at 9 * b. A new burst begins where the material number changes, here at each face.
    EXPECT_EQ(strip->GetBurstStart(b), 9 * b);
    EXPECT_EQ(strip->GetBurstLength(b), 9);
    EXPECT_EQ(strip->GetBurstMaterialIndex(b), b == 1 ? 1 : 2);
  }
  // Colours from the colour faces; the corner buffer holds the last mesh.
  ASSERT_EQ(strip->GetVertexColorCount(), 9);
  EXPECT_FLOAT_EQ(strip->GetVertexColors()[3 * 1 + 2], 1.0f);
  EXPECT_EQ(corners, (std::vector<int>{0, 1, 2, 0, 2, 3, 3, 2, 4}));
  EXPECT_EQ(log.Count("has no texture coordinates"), 1);
}

TEST_F(AseTest, FaceMapListAndSkippedBlocks) {
  const std::string extra =
      "*MESH_FACEMAPLIST { *MESH_FACEMAP 0 { *MESH_FACEMAPVERT 0.25 0.5 0 "
      "*MESH_FACEMAPVERT 1 0 0 *MESH_FACEMAPVERT 0 1 0 *MESH_FACEMAPVERT 1 1 0 } }\n"
      "*MESH_MAPPINGCHANNEL 2 { *MESH_NUMTVERTEX 1 { *MESH_TVERT 0 0.5 0.5 0 } }\n";
  MessageLog log;
  ASSERT_TRUE(ImportText(Mesh(Face(0, 0, 1, 2, 0), extra)));
  const DGeob* g = model.GetGeob(0);
  // Three coordinates, one per corner: the fourth *MESH_FACEMAPVERT is reported and dropped, and
  // the block for mapping channel 2 is skipped, so its count of 1 does not replace this one.
  ASSERT_EQ(g->GetTexCoordCount(), 3);
  EXPECT_FLOAT_EQ(g->GetTexCoords()[0], 0.5f);  // (v, u)
  EXPECT_FLOAT_EQ(g->GetTexCoords()[1], 0.25f);
  EXPECT_EQ(log.Count("too many MESH_FACEMAPVERT"), 1);
}

TEST_F(AseTest, NumbersOutsideTheirTablesRefuseTheFile) {
  const std::string f0 = Face(0, 0, 1, 2, 0);
  struct Case {
    // text is the whole file and message a part of the expected report; an empty message asks for
    // the refusal alone. 30000 faces need 90000 corners, more than a 16-bit index can number, and
    // 3 * 2147483647 does not fit an int. Without *MESH_NUMTVERTEX the texture table is empty, so
    // even vertex 0 is outside it.
    std::string text, message;
  } cases[] = {
      {Mesh(Face(1, 0, 1, 2, 0)), "*MESH_FACE 1 out of range"},
      {Mesh(Face(-1, 0, 1, 2, 0)), "*MESH_FACE -1 out of range"},
      {Mesh(f0 + "*MESH_VERTEX 3 0 0 0"), "*MESH_VERTEX 3 out of range"},
      {Mesh(Face(0, 0, 1, 2, -4)), "*MESH_MTLID -4 out of range"},
      {Mesh(f0, "*MESH_NUMTVERTEX 1 *MESH_TFACE 0 0 0 1"), "*MESH_TFACE vertex 1"},
      {Mesh(f0, "*MESH_NUMTVERTEX 1 *MESH_TFACE 5 0 0 0"), "*MESH_TFACE 5 out of range"},
      {Mesh(f0, "*MESH_TFACE 0 0 0 0"), "*MESH_TFACE vertex 0 out of range"},
      {Mesh(f0, "*MESH_NUMTVERTEX -2"), "*MESH_NUMTVERTEX -2"},
      {Mesh(f0, "*MESH_NUMCVERTEX 1 *MESH_VERTCOL 1 0 0 0"), "*MESH_VERTCOL 1"},
      {Mesh(f0, "*MESH_NUMCVERTEX 1 *MESH_CFACE 0 0 2 0"), "*MESH_CFACE colour 2"},
      {Mesh(f0, "", 0), ""},                                         // no faces
      {Mesh(f0, "", 30000), "indices overflow"},                     // 16-bit indices
      {Mesh(f0, "", 2147483647), "indices overflow"},                // 3f overflow
      {"*GEOMOBJECT { *MESH_NUMVERTEX -1 }", "*MESH_NUMVERTEX -1"},  // negative count
      {"*GEOMOBJECT { *MESH_VERTEXNORMAL 0 0 0 1 }", "before *MESH_NUMFACES"},
      {"*GEOMOBJECT { *MESH_NUMFACES 1", "unexpected EOF"},
      {"*GEOMOBJECT", "unexpected EOF"},
      {"*MATERIAL_COUNT -3", "bad *MATERIAL_COUNT"},
      {"*MATERIAL_COUNT 2 *MATERIAL -1 {", "bad *MATERIAL number"},
      {"*MATERIAL 0 {", "without *MATERIAL_COUNT"},
      {"*MATERIAL_COUNT 1 *GEOMOBJECT { *MESH_NUMVERTEX 1 *MESH_NUMFACES 1 *MATERIAL_REF 7 }",
       "*MATERIAL_REF 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MessageLog log;
    // A fresh model for each case keeps the remains of a refused import out of the next one.
    DGeode fresh("bad.dof");
    ASSERT_TRUE(TempDir::WriteFile("bad.ase", c.text));
    EXPECT_FALSE(DGeodeImportASE(&fresh, &corners, "bad.ase"));
    if (!c.message.empty()) {
      EXPECT_GE(log.Count(c.message), 1);
    }
  }
}

TEST_F(AseTest, BadCornersBecomeZeroAndLimitsCutWithAMessage) {
  MessageLog log;
  // Corner 9 is reported and replaced by vertex 0.
  ASSERT_TRUE(ImportText(Mesh(Face(0, 0, 9, 2, 0))));
  EXPECT_EQ(log.Count("MESH_FACE v2 (9) out of range (0..3)"), 1);
  // Entry 3 is the x of the second corner. Vertex 0 has x = 0 and vertex 1 has x = 1, so 0 shows
  // the replacement. Unlike a bad face number, a bad corner does not refuse the file.
  EXPECT_FLOAT_EQ(model.GetGeob(0)->GetVertices()[3], 0.0f);

  // Faces alternating between two materials: a burst per change up to 100.
  std::string faces;
  for (int n = 0; n < 120; n++) faces += Face(n, 0, 1, 2, n % 2);
  DGeode many("many.dof");
  ASSERT_TRUE(TempDir::WriteFile("many.ase", Mesh(faces, "", 120)));
  ASSERT_TRUE(DGeodeImportASE(&many, &corners, "many.ase"));
  const DGeob* g = many.GetGeob(0);
  EXPECT_EQ(g->GetBurstCount(), 100);
  // No face is lost at the limit: the last burst takes faces 99..119, starting at 9 * 99 = 891
  // with length 9 * 21 = 189, together 1080. Its material is 1, so among faces 100..119 the ten
  // even ones differ and are reported.
  EXPECT_EQ(g->GetBurstStart(99) + g->GetBurstLength(99), 9 * 120);
  // Past the table only changes away from the last burst's material count.
  EXPECT_EQ(log.Count("max face burst (100) maxed out"), 10);

  // 201 mesh objects: the first 200 are kept and the import succeeds.
  std::string objects = "*MATERIAL_COUNT 1001\n";
  // These objects have no vertex list; the counts and one face are enough for an object to be
  // kept.
  for (int i = 0; i < 201; i++)
    objects += "*GEOMOBJECT { *MESH_NUMVERTEX 3 *MESH_NUMFACES 1 " + Face(0, 0, 1, 2, 0) + "}\n";
  DGeode big("big.dof");
  ASSERT_TRUE(TempDir::WriteFile("big.ase", objects));
  EXPECT_TRUE(DGeodeImportASE(&big, &corners, "big.ase"));
  EXPECT_EQ(big.GetGeobCount(), 200);
  EXPECT_EQ(big.GetMaterialCount(), 1000);
  EXPECT_EQ(log.Count("Too many geomobjects in ASE, max=200"), 1);
  EXPECT_EQ(log.Count("max #materials exceeded (1001, max 1000)"), 1);
}

TEST_F(AseTest, BitmapPathsStayInsideTheModelFolder) {
  // Both kinds of slash end a folder part, and the last part is kept. A last part of .. would
  // climb out of the folder, so it gives an empty name, as does a path ending in a slash.
  EXPECT_EQ(DModelTextureFileName("C:\\maps\\wood.tga"), "wood.tga");
  EXPECT_EQ(DModelTextureFileName("../../etc/passwd"), "passwd");
  EXPECT_EQ(DModelTextureFileName("/abs/dir/"), "");
  EXPECT_EQ(DModelTextureFileName(".."), "");
  EXPECT_EQ(DModelTextureFileName("x/.."), "");
  MessageLog log;
  // The second path reduces to .. and so to no name: that is reported, and the import still
  // succeeds.
  ASSERT_TRUE(ImportText("*MATERIAL_COUNT 1 *MATERIAL 0 { *BITMAP \"/etc/../secret.tga\" "
                         "*BITMAP \"C:\\up\\..\" }"));
  EXPECT_NE(log.DebugText().find("material image secret.tga"), std::string::npos);
  EXPECT_EQ(log.Count("names no file"), 1);
}

// The triangles' corners, rounded, as a sorted list.
using Triangle = std::array<long, 9>;
// Scales to thousandths and rounds to whole numbers, so that tiny differences from the text export
// rarely matter and triangles can be sorted and compared exactly. k runs over corners and axes: k
// = 5 is p[1][2], the z of the second corner.
Triangle Round(const float* a, const float* b, const float* c) {
  Triangle t{};
  const float* p[3] = {a, b, c};
  for (int k = 0; k < 9; k++) t[k] = std::lround(p[k / 3][k % 3] * 1000);
  return t;
}

TEST_F(AseTest, CountsAndPositionsMatchAnOutsideReader) {
  if (tsRunCommand("command -v assimp").empty()) GTEST_SKIP() << "assimp is not installed";
  const std::string obj = dir.File("two_boxes.obj");
  tsRunCommand("assimp export '" + kFixture + "' '" + obj + "' >/dev/null 2>&1");
  std::istringstream in(TempDir::ReadFile(obj));
  ASSERT_FALSE(in.str().empty()) << "assimp wrote nothing";
  std::vector<std::array<float, 3>> v;
  std::vector<Triangle> theirs;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    if (tag == "v") {
      std::array<float, 3> p{};
      s >> p[0] >> p[1] >> p[2];
      v.push_back(p);
    } else if (tag == "f") {
      int c[3];
      for (int& k : c) {
        std::string corner;
        s >> corner;
        // stoi stops at the first slash, so a corner like 5/2/1 gives 5. OBJ counts vertices from
        // 1, hence the - 1.
        k = std::stoi(corner) - 1;
      }
      theirs.push_back(Round(v[c[0]].data(), v[c[1]].data(), v[c[2]].data()));
    }
  }
  ASSERT_TRUE(DGeodeImportASE(&model, &corners, kFixture.c_str()));
  std::vector<Triangle> ours;
  for (int i = 0; i < model.GetGeobCount(); i++) {
    const DGeob* g = model.GetGeob(i);
    const float* p = g->GetVertices();
    const std::uint16_t* idx = g->GetIndices();
    for (int t = 0; t + 2 < g->GetIndexCount(); t += 3)
      ours.push_back(Round(p + 3 * idx[t], p + 3 * idx[t + 1], p + 3 * idx[t + 2]));
  }
  // The two programs may list the triangles in different orders, so both lists are sorted. The
  // corners inside a triangle are not, so the winding and the first corner must agree as well.
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  // Two faces of the first mesh and three of the second; the fixed count also keeps two empty
  // lists from passing.
  EXPECT_EQ(ours.size(), 5u);
  EXPECT_EQ(ours, theirs);
}

}  // namespace
