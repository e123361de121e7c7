// The ASE cutters on small generated scenes: the files each cut writes, read back by an outside
// ASE reader (assimp) for their one material and their faces; names from the scene that would
// leave the folder or replace a file; scenes the cutter refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "apps/pelvo/peasecut.h"
#include "testsupport/command.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;

namespace {

// One *GEOMOBJECT of a generated scene. The quotes belong to nameLine, so a case can leave them
// out, and materialRef may point outside the material list on purpose.
struct Object {
  std::string nameLine;  // the *NODE_NAME line's text after the keyword
  int materialRef;
  std::vector<int> faceIds;
};

// A material without sub-materials, numbered i in the scene's list. The number is free, so a test
// can pick one far beyond the list's size.
std::string PlainMaterial(int i, const std::string& name) {
  return "\t*MATERIAL " + std::to_string(i) + " {\n\t\t*MATERIAL_NAME \"" + name +
         "\"\n\t\t*MATERIAL_CLASS \"Standard\"\n\t\t*MATERIAL_DIFFUSE 0.5000\t0.5000\t0.5000\n\t}\n";
}

// A single material whose sub-materials are numbered by their place in subs; a face's *MESH_MTLID
// picks among them.
std::string MultiMaterial(int i, const std::vector<std::string>& subs) {
  std::string s = "\t*MATERIAL " + std::to_string(i) +
                  " {\n\t\t*MATERIAL_NAME \"Multi\"\n\t\t*MATERIAL_CLASS \"Multi/Sub-Object\"\n"
                  "\t\t*NUMSUBMTLS " + std::to_string(subs.size()) + "\n";
  for (size_t k = 0; k < subs.size(); k++)
    s += "\t\t*SUBMATERIAL " + std::to_string(k) + " {\n\t\t\t*MATERIAL_NAME \"" + subs[k] +
         "\"\n\t\t\t*MATERIAL_CLASS \"Standard\"\n\t\t\t*MATERIAL_DIFFUSE 1.0000\t0.0000\t0.0000\n"
         "\t\t}\n";
  return s + "\t}\n";
}

// A mesh of separate triangles, one per face id, with texture faces and normals.
std::string ObjectText(const Object& o) {
  // No vertex is shared: face f uses vertices, texture vertices and normals 3f to 3f+2. A number
  // in a cut file therefore tells which original face it came from.
  const int n = static_cast<int>(o.faceIds.size());
  std::string s = "*GEOMOBJECT {\n\t*NODE_NAME " + o.nameLine +
                  "\n\t*NODE_TM {\n\t\t*TM_ROW0 1.0000\t0.0000\t0.0000\n\t}\n\t*MESH {\n"
                  "\t\t*MESH_NUMVERTEX " + std::to_string(3 * n) +
                  "\n\t\t*MESH_NUMFACES " + std::to_string(n) + "\n\t\t*MESH_VERTEX_LIST {\n";
  // Each triangle lies in its own plane x = face number. Face 1 has the corners (1,0,1), (1,1,0)
  // and (1,2,1), so none is degenerate.
  for (int v = 0; v < 3 * n; v++)
    s += "\t\t\t*MESH_VERTEX " + std::to_string(v) + "\t" + std::to_string(v / 3) + ".0000\t" +
         std::to_string(v % 3) + ".0000\t" + std::to_string(v % 2) + ".0000\n";
  s += "\t\t}\n\t\t*MESH_FACE_LIST {\n";
  for (int f = 0; f < n; f++)
    s += "\t\t\t*MESH_FACE " + std::to_string(f) + ":    A: " + std::to_string(3 * f) +
         " B: " + std::to_string(3 * f + 1) + " C: " + std::to_string(3 * f + 2) +
         " AB: 1 BC: 1 CA: 1\t *MESH_SMOOTHING 1 \t*MESH_MTLID " +
         std::to_string(o.faceIds[static_cast<size_t>(f)]) + "\n";
  s += "\t\t}\n\t\t*MESH_NUMTVERTEX " + std::to_string(3 * n) + "\n\t\t*MESH_TVERTLIST {\n";
  for (int v = 0; v < 3 * n; v++)
    s += "\t\t\t*MESH_TVERT " + std::to_string(v) + "\t0.5000\t0.2500\t0.0000\n";
  s += "\t\t}\n\t\t*MESH_NUMTVFACES " + std::to_string(n) + "\n\t\t*MESH_TFACELIST {\n";
  for (int f = 0; f < n; f++)
    s += "\t\t\t*MESH_TFACE " + std::to_string(f) + "\t" + std::to_string(3 * f) + "\t" +
         std::to_string(3 * f + 1) + "\t" + std::to_string(3 * f + 2) + "\n";
  s += "\t\t}\n\t\t*MESH_NORMALS {\n";
  // Normals are grouped by face: one face normal followed by its three vertex normals, which carry
  // vertex numbers. Dropping a face means dropping all four lines.
  for (int f = 0; f < n; f++) {
    s += "\t\t\t*MESH_FACENORMAL " + std::to_string(f) + "\t0.0000\t0.0000\t1.0000\n";
    for (int c = 0; c < 3; c++)
      s += "\t\t\t\t*MESH_VERTEXNORMAL " + std::to_string(3 * f + c) + "\t0.0000\t0.0000\t1.0000\n";
  }
  s += "\t\t}\n\t}\n\t*MATERIAL_REF " + std::to_string(o.materialRef) + "\n}\n";
  return s;
}

// materialCount is written as given and not derived from the text, so the two can be set
// independently.
std::string Scene(const std::string& materials, int materialCount,
                  const std::vector<Object>& objects, const std::string& comment = "a scene") {
  std::string s = "*3DSMAX_ASCIIEXPORT\t200\n*COMMENT \"" + comment + "\"\n*MATERIAL_LIST {\n" +
                  "\t*MATERIAL_COUNT " + std::to_string(materialCount) + "\n" + materials + "}\n";
  for (const Object& o : objects)
    s += ObjectText(o);
  return s;
}

// Puts a carriage return before each newline, to turn a scene into its CR LF twin with otherwise
// equal content.
std::string Crlf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// What assimp says of a file: materials and faces, -1 when it could not read it.
std::pair<int, int> AssimpCounts(const std::string& path) {
  // Error output is thrown away; a failed read shows up as a missing "Materials" or "Faces" line
  // and so as -1.
  const std::string info = tsRunCommand("assimp info '" + path + "' 2>/dev/null");
  std::smatch m, f;
  if (!std::regex_search(info, m, std::regex("Materials: +([0-9]+)")) ||
      !std::regex_search(info, f, std::regex("Faces: +([0-9]+)")))
    return {-1, -1};
  return {std::stoi(m[1]), std::stoi(f[1])};
}

// The values are all 0, because only the names matter; the map type allows a direct comparison
// with a list of expected names.
std::map<std::string, int> FilesIn(const std::string& folder) {
  std::map<std::string, int> files;
  for (const auto& e : fs::directory_iterator(folder))
    files[e.path().filename().string()] = 0;
  return files;
}

const std::string kMultiSub = MultiMaterial(0, {"Red", "Green", "Blue"});
const std::string kTwoPlain = PlainMaterial(0, "paint") + PlainMaterial(1, "glass");

// One scene and the exact set of files it must produce, with the face count of each. multiSub
// chooses the cutter.
struct CutCase {
  const char* label;
  bool multiSub;
  std::string scene;
  std::map<std::string, int> expected;  // file -> faces
};

// The expected names show the naming rules. A sub-material cut is named sub-material, id, object,
// in lower case, and a name already used gets _occ2, which is why "Twin" and "twin" collide. An
// unquoted name becomes unknown, slashes, backslashes, spaces and a leading dot become
// underscores, and 300 characters are cut to 100.
std::vector<CutCase> CutCases() {
  // Wall has two faces with id 0 and three with id 2, Gate has one with id 2. That makes three
  // files; Green, id 1, has no face and gets none.
  const std::vector<Object> wall = {{"\"Wall\"", 0, {0, 2, 2, 0, 2}}, {"\"Gate\"", 0, {2}}};
  return {
      {"two objects, one material each", false,
       Scene(kTwoPlain, 2, {{"\"a\"", 0, {0, 0}}, {"\"b\"", 1, {0, 0, 0}}}),
       {{"a.ase", 2}, {"b.ase", 3}}},
      {"sub-material ids 0 and 2 (LF)", true, Scene(kMultiSub, 1, wall),
       {{"red_0_wall.ase", 2}, {"blue_2_wall.ase", 3}, {"blue_2_gate.ase", 1}}},
      {"sub-material ids 0 and 2 (CR LF)", true, Crlf(Scene(kMultiSub, 1, wall)),
       {{"red_0_wall.ase", 2}, {"blue_2_wall.ase", 3}, {"blue_2_gate.ase", 1}}},
      {"a 2000-character line", false,
       Scene(kTwoPlain, 2, {{"\"long\"", 1, {0}}}, std::string(2000, 'x')), {{"long.ase", 1}}},
      {"duplicate names", false,
       Scene(kTwoPlain, 2, {{"\"dup\"", 0, {0}}, {"\"dup\"", 1, {0, 0}}}),
       {{"dup.ase", 1}, {"dup_occ2.ase", 2}}},
      {"duplicate names and sub-materials", true,
       Scene(kMultiSub, 1, {{"\"Twin\"", 0, {1}}, {"\"twin\"", 0, {1, 1}}}),
       {{"green_1_twin.ase", 1}, {"green_1_twin_occ2.ase", 2}}},
      {"unquoted and hostile names", false,
       Scene(kTwoPlain, 2,
             {{"plain", 0, {0}}, {"\"../../evil\"", 1, {0}}, {"\"" + std::string(300, 'n') + "\"", 0, {0}},
              {"\"/tmp/abs\\x y\"", 0, {0}}}),
       {{"unknown.ase", 1}, {"_._.._evil.ase", 1}, {std::string(100, 'n') + ".ase", 1},
        {"_tmp_abs_x_y.ase", 1}}},
  };
}

}  // namespace

TEST(ASECut, EachFileHoldsOneMaterialAndItsFacesAsAnOutsideReaderSeesThem) {
  // The outside reader is optional: without it the text checks still run for all cases.
  const bool assimp = !tsRunCommand("command -v assimp").empty();
  for (const CutCase& c : CutCases()) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    TempDir::WriteFile("scene.ase", c.scene);
    ASSERT_TRUE(c.multiSub ? ASECutMS("scene.ase", "out", {}) : ASECut("scene.ase", "out", {}));
    // The face counts are replaced by 0 to match what FilesIn returns.
    std::map<std::string, int> names;
    for (const auto& [name, faces] : c.expected)
      names[name] = 0;
    EXPECT_EQ(FilesIn("out"), names);  // no temporary file stays
    for (const auto& [name, faces] : c.expected) {
      SCOPED_TRACE(name);
      const std::string text = TempDir::ReadFile("out/" + name);
      // Faces renumbered from 0 without gaps, and the counts say so.
      std::smatch m;
      ASSERT_TRUE(std::regex_search(text, m, std::regex("\\*MESH_NUMFACES ([0-9]+)")));
      EXPECT_EQ(std::stoi(m[1]), faces);
      const std::regex face("\\*MESH_FACE +([0-9]+):");
      // Each face number must equal the running counter, which catches gaps and wrong order; the
      // comparison after the loop catches missing or surplus faces. In red_0_wall.ase the original
      // faces 0 and 3 have to appear as 0 and 1.
      int next = 0;
      for (auto it = std::sregex_iterator(text.begin(), text.end(), face);
           it != std::sregex_iterator(); ++it)
        EXPECT_EQ(std::stoi((*it)[1]), next++);
      EXPECT_EQ(next, faces);
      // The patterns end in a bare newline, so these lines must come out with LF even when the
      // scene had CR LF.
      EXPECT_NE(text.find("*MATERIAL_COUNT 1\n"), std::string::npos);
      EXPECT_NE(text.find("*MATERIAL_REF 0\n"), std::string::npos);
      if (assimp) {
        EXPECT_EQ(AssimpCounts(dir.File("out/" + name)), std::make_pair(1, faces));
      }
    }
  }
  // Skipping comes last, so a run without assimp has made all the other checks and is still not
  // reported as a full pass.
  if (!assimp) GTEST_SKIP() << "assimp is not installed; the files were not read back";
}

TEST(ASECut, AKeptFileCarriesOnlyItsFacesTextureFacesAndNormals) {
  TempDir dir;
  // Faces 0 and 2 are red and face 1 is blue, so the kept faces are not neighbours and need
  // renumbering.
  TempDir::WriteFile("scene.ase", Scene(kMultiSub, 1, {{"\"w\"", 0, {0, 2, 0}}}));
  ASSERT_TRUE(ASECutMS("scene.ase", "out", {}));
  const std::string text = TempDir::ReadFile("out/red_0_w.ase");
  // Faces 0 and 2 become 0 and 1; the texture face and normals of face 1 are gone.
  EXPECT_NE(text.find("*MESH_TFACE    1\t6\t7\t8\n"), std::string::npos);
  // These are the texture vertices of the blue face 1. The line above shows that the kept face
  // gets a new number but still refers to its old vertices 6, 7 and 8.
  EXPECT_EQ(text.find("\t3\t4\t5\n"), std::string::npos);
  EXPECT_NE(text.find("*MESH_FACENORMAL    1\t"), std::string::npos);
  // Vertex normals keep their vertex numbers as well: 3 belongs to the dropped face, 6 to the kept
  // face 2.
  EXPECT_EQ(text.find("*MESH_VERTEXNORMAL 3\t"), std::string::npos);
  EXPECT_NE(text.find("*MESH_VERTEXNORMAL 6\t"), std::string::npos);
  EXPECT_NE(text.find("*MESH_NUMTVFACES 2\n"), std::string::npos);
  // Only the red sub-material, renumbered 0, and braces that balance.
  EXPECT_NE(text.find("\t*MATERIAL 0 {\n\t\t\t*MATERIAL_NAME \"Red\""), std::string::npos);
  EXPECT_EQ(text.find("Blue"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '{'), std::count(text.begin(), text.end(), '}'));
}

TEST(ASECut, NamesNeverReplaceAFileOrFollowALink) {
  TempDir dir;
  TempDir::WriteFile("precious.txt", "keep");
  fs::create_directory("out");
  // The target is absolute because a relative one would be resolved from inside out/. Opening
  // victim.ase for writing would go through the link and overwrite precious.txt.
  fs::create_symlink(fs::absolute("precious.txt"), "out/victim.ase");
  TempDir::WriteFile("out/temp_victim.ase", "left by a crash");
  TempDir::WriteFile("scene.ase", Scene(kTwoPlain, 2, {{"\"victim\"", 0, {0}}}));
  ASSERT_TRUE(ASECut("scene.ase", "out", {}));
  EXPECT_EQ(TempDir::ReadFile("precious.txt"), "keep");
  EXPECT_EQ(TempDir::ReadFile("out/temp_victim.ase"), "left by a crash");
  // The link itself must survive too, so the cutter may neither write through it nor put a new
  // file in its place; the cut goes to the next free name.
  EXPECT_TRUE(fs::is_symlink("out/victim.ase"));
  EXPECT_NE(TempDir::ReadFile("out/victim_occ2.ase").find("*MESH_FACE"), std::string::npos);
}

TEST(ASECut, ScenesTheCutterCannotIndexAreRefusedWithoutFiles) {
  // The byte order mark of little-endian UTF-16, followed by each ASCII character with a zero byte
  // after it.
  std::string utf16 = "\xFF\xFE";
  for (char c : Scene(kTwoPlain, 2, {{"\"a\"", 0, {0}}})) {
    utf16 += c;
    utf16 += '\0';
  }
  // The 351 names below number the sub-materials 0 to 350, so the last one carries the number in
  // the label.
  struct Bad {
    const char* label;
    std::string scene;
    bool bothCutters;  // the plain cutter reads no material numbers
  } cases[] = {
      {"UTF-16", utf16, true},
      {"no object", Scene(kTwoPlain, 2, {}), true},
      {"sub-material 350", Scene(MultiMaterial(0, std::vector<std::string>(351, "s")), 1,
                                 {{"\"a\"", 0, {0}}}), false},
      {"material 1000", Scene(PlainMaterial(1000, "far"), 1, {{"\"a\"", 0, {0}}}), false},
  };
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.label);
    TempDir dir;
    TempDir::WriteFile("scene.ase", b.scene);
    if (b.bothCutters) {
      EXPECT_FALSE(ASECut("scene.ase", "out", {}));
    }
    EXPECT_FALSE(ASECutMS("scene.ase", "out", {}));
    // A refused scene may leave an empty output folder or none. Existence is asked first because
    // is_empty throws for a missing path.
    EXPECT_TRUE(!fs::exists("out") || fs::is_empty("out"));
  }
  // A material reference or a face number outside the scene's tables is skipped, not followed.
  TempDir dir;
  // "far" refers to material 5000, which the scene does not have, while "near" is valid and must
  // still be cut.
  std::string scene = Scene(kMultiSub, 1, {{"\"far\"", 5000, {0}}, {"\"near\"", 0, {0, 0}}});
  // Only "near" has a second texture face, so the search finds that one; 13 is the length of the
  // text replaced.
  scene.replace(scene.rfind("*MESH_TFACE 1"), 13, "*MESH_TFACE 99999999");
  TempDir::WriteFile("scene.ase", scene);
  ASSERT_TRUE(ASECutMS("scene.ase", "out", {}));
  EXPECT_EQ(FilesIn("out"), (std::map<std::string, int>{{"red_0_near.ase", 0}}));
  // The bad texture face is left out, yet the file for its object is still written.
  EXPECT_EQ(TempDir::ReadFile("out/red_0_near.ase").find("99999999"), std::string::npos);
}
