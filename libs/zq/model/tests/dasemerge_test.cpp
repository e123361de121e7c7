// Merging the ASE scenes of a folder: one material list renumbered in file order, the objects'
// references moved with it, read back by our importer and an outside reader (assimp); files
// the merge cannot index are left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "testsupport/command.h"
#include "testsupport/dglobalstate.h"
#include "testsupport/tempdir.h"
#include "zq/model/dasemerge.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dgeodease.h"
#include "zq/model/dmaterial.h"

namespace {

// One material ("stone") and one object of one triangle that uses it.
const char* const kOneTriangle =
    "*3DSMAX_ASCIIEXPORT\t200\r\n*MATERIAL_LIST {\r\n\t*MATERIAL_COUNT 1\r\n\t*MATERIAL 0 {\r\n"
    "\t\t*MATERIAL_NAME \"stone\"\r\n\t}\r\n}\r\n*GEOMOBJECT {\r\n\t*NODE_NAME \"rock\"\r\n"
    "\t*MESH {\r\n\t\t*MESH_NUMVERTEX 3\r\n\t\t*MESH_NUMFACES 1\r\n\t\t*MESH_VERTEX_LIST {\r\n"
    "\t\t\t*MESH_VERTEX 0\t0.0\t0.0\t0.0\r\n\t\t\t*MESH_VERTEX 1\t1.0\t0.0\t0.0\r\n"
    "\t\t\t*MESH_VERTEX 2\t0.0\t1.0\t0.0\r\n\t\t}\r\n\t\t*MESH_FACE_LIST {\r\n"
    "\t\t\t*MESH_FACE 0:\tA: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1\t*MESH_MTLID 0\r\n\t\t}\r\n\t}\r\n"
    "\t*MATERIAL_REF 0\r\n}\r\n";

}  // namespace

TEST(ASEMerge, MaterialsAreRenumberedInFileOrderAndTheReferencesFollow) {
  DGlobalState global;
  TempDir dir;
  std::filesystem::create_directory("scenes");
  std::filesystem::copy_file(std::string(TOVIK_TEST_DATA) + "/two_boxes.ase", "scenes/a.ase");
  // The upper-case extension must be accepted, while the .bak file below must be passed over
  // although its name contains ".ase".
  TempDir::WriteFile("scenes/b.ASE", kOneTriangle);
  TempDir::WriteFile("scenes/b.ase.bak", "not a scene");
  std::string bad = kOneTriangle;
  // The file has one material, so reference 7 points at nothing and the whole file is left out;
  // that is why 2 files are merged and not 3. The 15 is the length of the text replaced.
  bad.replace(bad.find("*MATERIAL_REF 0"), 15, "*MATERIAL_REF 7");
  TempDir::WriteFile("scenes/c.ase", bad);
  int merged = 0;
  ASSERT_TRUE(ASEMergeFolder("scenes", "all.ase", &merged));
  EXPECT_EQ(merged, 2);
  const std::string text = TempDir::ReadFile("all.ase");
  // Both searches stop at the same place only if the first count in the file is already the total,
  // 3.
  EXPECT_EQ(text.find("*MATERIAL_COUNT 3\n"), text.find("*MATERIAL_COUNT"));
  // "stone" is number 0 in its own file and becomes 2, behind the two materials of a.ase.
  EXPECT_NE(text.find("\t*MATERIAL 2 {\r\n\t\t*MATERIAL_NAME \"stone\""), std::string::npos);
  EXPECT_EQ(text.find("*SCENE {"), text.rfind("*SCENE {"));  // the first file's header only

  DGeode model("all");
  std::vector<int> corners;
  ASSERT_TRUE(DGeodeImportASE(&model, &corners, "all.ase"));
  ASSERT_EQ(model.GetMaterialCount(), 3);
  EXPECT_STREQ(model.GetMaterial(2)->GetName().cstr(), "stone");
  ASSERT_EQ(model.GetGeobCount(), 3);
  EXPECT_EQ(model.GetGeob(0)->GetMaterialIndex(), 0);
  EXPECT_EQ(model.GetGeob(1)->GetMaterialIndex(), 1);
  // The triangle's reference 0 has moved by the same two places as its material.
  EXPECT_EQ(model.GetGeob(2)->GetMaterialIndex(), 2);
  // Only the check with the outside reader is skipped; the ones above have run by then.
  if (tsRunCommand("command -v assimp").empty()) GTEST_SKIP() << "assimp is not installed";
  const std::string info = tsRunCommand("assimp info '" + dir.File("all.ase") + "' 2>/dev/null");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info, m, std::regex("Faces: +([0-9]+)")));
  EXPECT_EQ(std::stoi(m[1]), 6);
}

TEST(ASEMerge, AFolderWithoutAUsableSceneWritesNothing) {
  TempDir dir;
  std::filesystem::create_directory("scenes");
  // The object's brace is not closed, so the file cannot be indexed.
  TempDir::WriteFile("scenes/open.ase", "*GEOMOBJECT {\n\t*NODE_NAME \"x\"\n");
  // The length 6 has to be given, since the text holds zero bytes and would otherwise end at the
  // first one. The bytes are a UTF-16 byte order mark and two wide characters.
  TempDir::WriteFile("scenes/wide.ase", std::string("\xFF\xFE*\0M\0", 6));
  EXPECT_FALSE(ASEMergeFolder("scenes", "all.ase"));
  // Failure must not leave even an empty output file behind.
  EXPECT_FALSE(std::filesystem::exists("all.ase"));
}
