// The editor's conversion tools on a copy of the demo track: relighting and optimising keep a
// loadable track with its triangles and a backup, the VRML export in groups of 30 read by an
// outside VRML reader, cut ASE files converted to DOF models, and the track split into cells
// that the track loader reads back with the same triangles and road heights.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "apps/pelvo/peasecut.h"
#include "apps/pelvo/peditor.h"
#include "apps/pelvo/petools.h"
#include "apps/pelvo/petracksplitter.h"
#include "apps/pelvo/tests/editortest.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qbutton.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qinfo.h"
#include "sim/race/rmanager.h"
#include "sim/track/rsplinerep.h"
#include "sim/track/rtrackhit.h"
#include "sim/track/rtracknode.h"
#include "sim/track/rtrackvrml.h"
#include "testsupport/command.h"
#include "testsupport/dglobalstate.h"
#include "testsupport/tempdir.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dgeodevrml.h"
#include "zq/model/dmaterial.h"

namespace fs = std::filesystem;

namespace {

bool Yes(const char*, const char*) {
  return true;
}
std::string& ChosenFile() {
  static std::string file;
  return file;
}
bool Choose(const char*, const char*, char* path, int size) {
  std::snprintf(path, static_cast<size_t>(size), "%s", ChosenFile().c_str());
  return !ChosenFile().empty();
}

// Triangles per material name over the models.
std::map<std::string, int> TrianglesByMaterial(RTrackVRML* t) {
  std::map<std::string, int> n;
  for (int i = 0; i < t->GetNodeCount(); i++) {
    const DGeode* m = t->GetNode(i)->model.get();
    for (int g = 0; m && g < m->GetGeobCount(); g++) {
      const DMaterial* mat = m->GetGeob(g)->GetBurstMaterial(0);
      n[mat ? mat->GetName().cstr() : ""] += m->GetGeob(g)->GetIndexCount() / 3;
    }
  }
  return n;
}

std::map<std::string, int> TrianglesByFile(RTrackVRML* t) {
  std::map<std::string, int> n;
  for (int i = 0; i < t->GetNodeCount(); i++) {
    const DGeode* m = t->GetNode(i)->model.get();
    for (int g = 0; m && g < m->GetGeobCount(); g++)
      n[t->GetNode(i)->file.cstr()] += m->GetGeob(g)->GetIndexCount() / 3;
  }
  return n;
}

class ToolsGL : public ::testing::Test {
 protected:
  void SetUp() override {
    CopyEditorDemoData();
    Messages().clear();
    Answers().clear();
    ChosenFile().clear();
    SetEditorDialogHooks(Answer, Message);
    SetEditorToolHooks(Yes, Choose);
    // Documents open through a stand-in viewer that notes what it was given.
    fs::create_directory("bin");
    TempDir::WriteFile("bin/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + dir.File("opened.txt") + "'\n");
    fs::permissions("bin/xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    oldPath = path ? path : "";
    setenv("PATH", (dir.File("bin") + ":" + oldPath).c_str(), 1);
    app = StartTestEditor("track\n{\n  lasttrack=tovik_ring\n}\nsettings\n{\n  auto_load=1\n}\n");
    ASSERT_NE(app, nullptr);
    ASSERT_NE(EditorTrack(), nullptr);
  }
  void TearDown() override {
    if (app) {
      exitFunc();
      delete app;
    }
    ResetEditor();
    SetEditorDialogHooks(nullptr, nullptr);
    SetEditorToolHooks(nullptr, nullptr);
    setenv("PATH", oldPath.c_str(), 1);
  }
  // What the stand-in viewer was asked to open, waiting a little for it to start.
  std::string Opened() {
    for (int i = 0; i < 100 && !fs::exists("opened.txt"); i++)
      usleep(20000);
    usleep(20000);
    return fs::exists("opened.txt") ? TempDir::ReadFile("opened.txt") : "";
  }

  DGlobalState global;
  TempDir dir;
  QApp* app = nullptr;
  std::string oldPath;
  const std::string track = "data/tracks/tovik_ring";
};

}  // namespace

TEST_F(ToolsGL, RelightingAndOptimisingKeepALoadableTrackTheTrianglesAndABackup) {
  const std::map<std::string, int> before = TrianglesByFile(EditorTrack());
  ASSERT_EQ(before.size(), 4u);  // road, kerbs, verges and the flag pole
  const std::string road = TempDir::ReadFile(track + "/road.dof");
  TempDir::WriteFile(track + "/road.dof.bak", "an older road kept by the user");
  ASSERT_TRUE(RunToolButton(5));  // Add lighting
  ASSERT_TRUE(RunToolButton(12));  // Optimize DOFs
  // One backup each, holding the model as it was; the user's road.dof.bak is neither a model
  // nor overwritten.
  EXPECT_EQ(TempDir::ReadFile(track + "/road.dof.bak"), "an older road kept by the user");
  EXPECT_EQ(TempDir::ReadFile(track + "/kerbs.dof.bak"),
            TempDir::ReadFile(std::string(TOVIK_SOURCE_DIR) + "/data/tracks/tovik_ring/kerbs.dof"));
  EXPECT_FALSE(fs::exists(track + "/road.dof.bak.bak"));
  EXPECT_NE(TempDir::ReadFile(track + "/road.dof"), road);
  ASSERT_TRUE(LoadModels());
  EXPECT_EQ(TrianglesByFile(EditorTrack()), before);
  const DGeode* m = EditorTrack()->GetNode(0)->model.get();
  EXPECT_EQ(m->GetMaterial(0)->GetDiffuse()[0], 1.0f);
  EXPECT_EQ(m->GetMaterial(0)->GetEmission()[0], 0.8f);
  EXPECT_GT(m->GetGeob(0)->GetNormalCount(), 0);
}

TEST_F(ToolsGL, SixtyOneNodesExportAsThreeVRMLFilesThatAnOutsideReaderAccepts) {
  RTrackVRML* t = EditorTrack();
  while (t->GetNodeCount() < 61)
    ASSERT_TRUE(AddModel(track.c_str(), track.c_str(), "kerbs.dof"));
  ASSERT_EQ(t->GetNodeCount(), 61);
  EXPECT_STREQ(t->GetNode(60)->name.cstr(), "kerbs");
  ASSERT_TRUE(ExportWRL());
  const bool outside = !tsRunCommand("command -v tovrmlx3d").empty();
  for (int g = 0; g < 3; g++) {
    const std::string file = track + "/wrl/objects_group_" + std::to_string(g) + ".wrl";
    SCOPED_TRACE(file);
    ASSERT_TRUE(fs::exists(file));
    DGeode back("back");
    ASSERT_TRUE(ImportVRML(&back, file.c_str()));
    // 30, 30 and 1 nodes, each with its meshes.
    int meshes = 0;
    for (int i = g * 30; i < std::min(61, g * 30 + 30); i++)
      meshes += t->GetNode(i)->model ? t->GetNode(i)->model->GetGeobCount() : 0;
    EXPECT_EQ(back.GetGeobCount(), meshes);
    if (outside) {
      EXPECT_EQ(std::system(("tovrmlx3d '" + dir.File(file) + "' >/dev/null 2>&1").c_str()), 0);
    }
  }
  EXPECT_FALSE(fs::exists(track + "/wrl/objects_group_3.wrl"));
  // A packed track (track.ar) is not exported.
  fs::remove_all(track + "/wrl");
  TempDir::WriteFile(track + "/track.ar", "");
  EXPECT_FALSE(ExportWRL());
  EXPECT_FALSE(fs::exists(track + "/wrl"));
}

TEST_F(ToolsGL, CutASEFilesConvertToDOFModelsWithTheirTriangles) {
  // A scene of two objects: "Post" with 2 faces of material 0, "Rail" with 3 of material 1.
  const std::string scene = TempDir::ReadFile(std::string(TOVIK_SOURCE_DIR) +
                                              "/libs/zq/model/tests/data/two_boxes.ase");
  fs::create_directories("My Scenes");
  TempDir::WriteFile("My Scenes/Scene.ASE", scene);
  ChosenFile() = dir.File("My Scenes/Scene.ASE");
  ASSERT_TRUE(CutASE());
  EXPECT_EQ(Messages().back().rfind("Done/Split ASE files are in ", 0), 0u);
  ASSERT_TRUE(fs::exists("output/quad.ase"));
  ASSERT_TRUE(fs::exists("output/strip.ase"));
  // The converter writes each model lower-cased into the (unchanged) output folder; a model
  // there already is backed up first.
  fs::create_directories("Out Dir");
  fs::copy_file("output/strip.ase", "Out Dir/Strip.ASE");
  TempDir::WriteFile("Out Dir/strip.dof", "an older strip");
  ASSERT_TRUE(ConvertASEBatch("Out Dir", false, true, "output"));
  ASSERT_TRUE(ConvertModel("Strip.ASE", "Out Dir", "Out Dir", CONVERT_ASE, false));
  EXPECT_EQ(TempDir::ReadFile("Out Dir/strip.dof.bak"), "an older strip");
  const std::map<std::string, int> expected = {{"quad.dof", 2}, {"strip.dof", 3}};
  for (const auto& [file, triangles] : expected) {
    SCOPED_TRACE(file);
    DGeode model(file.c_str());
    QFile f(("Out Dir/" + file).c_str(), QFile::READ);
    ASSERT_TRUE(f.IsOpen() && model.ImportDOF(&f));
    int n = 0;
    for (int g = 0; g < model.GetGeobCount(); g++)
      n += model.GetGeob(g)->GetIndexCount() / 3;
    EXPECT_EQ(n, triangles);
  }
  // The automatic tool cuts into a fresh temporary folder beside the scene, converts into the
  // track folder and removes only what it wrote there.
  ChosenFile() = dir.File("My Scenes/Scene.ASE");
  ASSERT_TRUE(AutoASEToDOF());
  EXPECT_EQ(Messages().back(), "Done/Automatic Ase to Dof finished.");
  EXPECT_TRUE(fs::exists(track + "/paint_0_quad.dof") || fs::exists(track + "/_0_quad.dof"));
  for (const auto& e : fs::directory_iterator("My Scenes"))
    EXPECT_EQ(e.path().filename(), "Scene.ASE");
}

TEST_F(ToolsGL, TheSplitCellsLoadAsATrackWithTheSameTrianglesAndRoadHeights) {
  RTrackVRML* original = EditorTrack();
  const std::map<std::string, int> triangles = TrianglesByMaterial(original);
  // Without the folder "output" nothing is written and no success is claimed.
  Answers() = {"300"};
  EXPECT_FALSE(SplitTrack());
  EXPECT_EQ(Messages().back().rfind("Error/", 0), 0u);
  fs::create_directory("output");
  Answers() = {"300"};
  ASSERT_TRUE(SplitTrack());
  EXPECT_EQ(Messages().back(), "Success/Track has been split succesfully; check output/*.dof");
  // Heights down onto the road at every 10th spline line's midpoint.
  ASSERT_GT(original->GetSplines().GetLineCount(), 20);
  // Each track reads the same spline.ini.
  auto heights = [](RTrackVRML* t) {
    const RSplineRep& splines = t->GetSplines();
    std::vector<float> h;
    for (int i = 0; i < splines.GetLineCount(); i += 10) {
      const RSplineLine* l = splines.GetLine(i);
      const DVector3 mid = (l->cp0 + l->cp1) * 0.5f;
      RTrackHit hit;
      t->RayCast(mid + DVector3(0, 50, 0), DVector3(0, -100, 0), &hit);
      h.push_back(hit.found && hit.material ? hit.position.y : -1e9f);
    }
    return h;
  };
  const std::vector<float> before = heights(original);
  // A track folder made of the split: its geometry.ini and cells beside the demo's other files.
  const std::string split = "data/tracks/split_ring";
  fs::create_directories(split);
  for (const char* f : {"track.ini", "special.ini", "spline.ini", "asphalt.tga", "grass.tga",
                        "kerb.tga"})
    fs::copy_file(track + "/" + f, split + "/" + f);
  for (const auto& e : fs::directory_iterator("output"))
    fs::copy_file(e.path(), split + "/" + e.path().filename().string());
  QInfo geometry((split + "/geometry.ini").c_str());
  EXPECT_TRUE(geometry.IsTree("objects"));
  ASSERT_TRUE(Editor().manager->LoadTrack("split_ring"));
  RTrackVRML* cut = EditorTrack();
  EXPECT_GT(cut->GetNodeCount(), 3);
  EXPECT_EQ(TrianglesByMaterial(cut), triangles);
  const std::vector<float> after = heights(cut);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); i++) {
    EXPECT_GT(before[i], -1e8f) << "line " << i * 10 << " has no road below it";
    EXPECT_NEAR(after[i], before[i], 0.001f) << "line " << i * 10;
  }
}

TEST_F(ToolsGL, TheShaderTemplateIsWrittenAndOpenedByItsPathAsItIs) {
  ASSERT_TRUE(RunToolButton(10));
  const std::string path = track + "/track_template.shd";
  EXPECT_EQ(Messages().back(), "Info/Shader templates written in " + path);
  EXPECT_NE(TempDir::ReadFile(path).find("vf_standard"), std::string::npos);
  EXPECT_EQ(Opened(), path + "\n");
  // The import button deletes the collision cache, the I key does not; the filter is kept.
  const std::string cache = track + "/cache/trackcollision.bin";
  ASSERT_TRUE(fs::exists(cache));
  const int nodes = EditorTrack()->GetNodeCount();
  Answers() = {"k*"};
  ASSERT_TRUE(ImportDOFs("", false, ""));
  EXPECT_EQ(EditorTrack()->GetNodeCount(), nodes + 1);
  EXPECT_TRUE(fs::exists(cache));
  Answers() = {"road.dof"};
  RunToolButton(4);
  EXPECT_EQ(EditorTrack()->GetNodeCount(), nodes + 2);
  EXPECT_FALSE(fs::exists(cache));
  // The same tools through the editor's events: the I key, Ctrl+W and the splitter's button.
  QEvent key;
  key.type = QEVENT_KEY_PRESS;
  key.code = 0x49;
  Answers() = {"verges.dof"};
  eventFunc(&key);
  EXPECT_EQ(EditorTrack()->GetNodeCount(), nodes + 3);
  key.code = QKEY_CTRL | 0x57;
  eventFunc(&key);
  EXPECT_TRUE(fs::exists(track + "/wrl/objects_group_0.wrl"));
  QEvent click;
  click.type = QEVENT_CLICK;
  click.target = Editor().tools[7].get();
  Answers() = {"300"};
  EXPECT_TRUE(eventFunc(&click));
  EXPECT_EQ(Messages().back().rfind("Error/The track could not be split", 0), 0u);
}

TEST_F(ToolsGL, ABigCellBecomesSeveralMeshesAndNamesBecomeUniqueKeys) {
  // One model: 25,000 separate triangles of "a.b c" (no texture) in one 100 m cell, and two of
  // "a_b c", whose name comes out the same as a file name; their centres lie 0.05 and 1.35 m
  // from the material's near side, 1.5 m wide.
  RTrackVRML t;
  auto node = std::make_unique<RTrackNode>();
  node->flags = 6;
  node->model = std::make_unique<DGeode>("big");
  DGeode* model = node->model.get();
  for (const char* name : {"a.b c", "a_b c"}) {
    auto* m = new DMaterial();
    m->SetName(name);
    model->AddMaterial(m);
  }
  const int big = 25000;
  for (int mat = 0; mat < 2; mat++) {
    const int n = mat == 0 ? big : 2;
    std::vector<float> v;
    std::vector<std::uint16_t> idx;
    for (int i = 0; i < n; i++) {
      const float x = static_cast<float>(i % 250) * (mat == 0 ? 0.1f : 1.3f);
      const float z = static_cast<float>(i / 250) * 0.2f;
      v.insert(v.end(), {x, 0, z, x + 0.05f, 0, z + 0.1f, x + 0.1f, 0, z});
    }
    for (int i = 0; i < 3 * n; i++)
      idx.push_back(static_cast<std::uint16_t>(i % 65536));
    auto* g = new DGeob(model);
    g->SetVertices(v.data(), 3 * n);
    // The source mesh itself only needs to be walkable: its corners are looked up one by one.
    g->SetIndices(idx.data(), 3 * n);
    g->AddBurst(0, 9 * n, 0, 3);
    g->SetMaterialIndex(mat);
    model->AddGeob(g);
  }
  ASSERT_TRUE(t.AddNodes(std::move(node)));
  fs::create_directory("cells");
  TrackSplitter splitter(&t, "cells");
  splitter.cellSize = 100;
  ASSERT_TRUE(splitter.Split());
  ASSERT_EQ(splitter.GetMaterialCount(), 2);
  EXPECT_EQ(splitter.GetMaterialKey(0), "a_b_c");
  EXPECT_EQ(splitter.GetMaterialKey(1), "a_b_c_2");
  QInfo geometry("cells/geometry.ini");
  qstring file;
  geometry.GetString("objects.a_b_ccell_0_0.file", &file, "");
  EXPECT_STREQ(file.cstr(), "a_b_c_cell_0_0.dof");
  EXPECT_EQ(geometry.GetInt("objects.a_b_c_2cell_0_0.flags", 0), 6);
  DGeode back("back");
  QFile f("cells/a_b_c_cell_0_0.dof", QFile::READ);
  ASSERT_TRUE(f.IsOpen() && back.ImportDOF(&f));
  int triangles = 0;
  for (int g = 0; g < back.GetGeobCount(); g++) {
    triangles += back.GetGeob(g)->GetIndexCount() / 3;
    EXPECT_TRUE(back.GetGeob(g)->CheckIndexRanges());
  }
  EXPECT_EQ(back.GetGeobCount(), 2);
  EXPECT_EQ(triangles, big);
  EXPECT_STREQ(back.GetMaterial(0)->GetTextureName(0), "stub.tga");
  // A cell size below 2 m splits with 2 m cells; a second run adds to the same geometry.ini.
  TrackSplitter again(&t, "cells");
  again.cellSize = 1;
  ASSERT_TRUE(again.Split());
  EXPECT_EQ(again.cellSize, 2.0f);
  QInfo more("cells/geometry.ini");
  more.GetString("objects.a_b_ccell_0_0.file", &file, "");
  EXPECT_STREQ(file.cstr(), "a_b_c_cell_0_0.dof");
  more.GetString("objects.a_b_ccell_12_0.file", &file, "");
  EXPECT_STREQ(file.cstr(), "a_b_c_cell_12_0.dof");
  // The cells reach past the far side: the second triangle is not left behind the last cell.
  int far = 0;
  for (const auto& e : fs::directory_iterator("cells")) {
    const std::string n = e.path().filename().string();
    if (n.rfind("a_b_c_2_cell_", 0) != 0) continue;
    DGeode cell("cell");
    QFile in(e.path().c_str(), QFile::READ);
    ASSERT_TRUE(in.IsOpen() && cell.ImportDOF(&in));
    for (int g = 0; g < cell.GetGeobCount(); g++)
      far += cell.GetGeob(g)->GetIndexCount() / 3;
  }
  EXPECT_EQ(far, 2);
}

TEST_F(ToolsGL, TheMultiSubCutterWritesIntoTheTrackOrTheWorkingFolder) {
  TempDir::WriteFile("scene.ase", TempDir::ReadFile(std::string(TOVIK_SOURCE_DIR) +
                                                    "/fuzz/corpus/asecut/multisub.ase"));
  ASSERT_TRUE(CutASEMultiSub("scene.ase", "", true));
  EXPECT_TRUE(fs::exists(track + "/ase/red_0_w.ase"));
  EXPECT_EQ(Messages().back(),
            "Cut Multi/sub ASE/Converted into " + track + "/ase now try 'Convert ASE batch'");
  // Without a track: "output" of the working folder.
  Editor().manager->UnloadTrack();
  ASSERT_EQ(EditorTrack(), nullptr);
  ASSERT_TRUE(CutASEMultiSub("scene.ase", "", false));
  EXPECT_TRUE(fs::exists("output/blue_1_w.ase"));
}
