/*
 * Converts, relights, optimises, imports and exports the track's model files, mostly a folder at a
 * time. RunToolButton starts a tool, which asks for confirmation or a file where needed; the
 * folder tools then list the matching files and hand them one by one to RunBatch, which calls a
 * function for a single model. Models written as DOF go through WriteModel, which makes a backup
 * before it replaces a file. The dialogs can be swapped for hooks, so the tools also run without a
 * user. The hooks and the import filter are kept between calls, and conversions share the global
 * texture pool.
 */
#include "apps/pelvo/petools.h"

#include <GL/gl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "apps/pelvo/peasecut.h"
#include "apps/pelvo/pebatchdialog.h"
#include "apps/pelvo/peditor.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qfiledlg.h"
#include "naxo/app/qprogressdialog.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qtextdialog.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qdirectory.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qrect.h"
#include "naxo/core/qsystem.h"
#include "sim/race/rmanager.h"
#include "sim/track/rtracknode.h"
#include "sim/track/rtrackvrml.h"
#include "world/worldgeodenode.h"
#include "world/worldscene.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dgeodease.h"
#include "zq/model/dgeodeoptimize.h"
#include "zq/model/dgeodevrml.h"
#include "zq/model/dmaterial.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexturepool.h"

namespace {

// While these are null the real dialogs are shown.
PToolConfirmHook confirmHook = nullptr;
PFileDialogHook fileHook = nullptr;
// The import filter, kept for the run.
char importFilter[257] = "*";
// The most ".dofN.wrl" groups of one export and the most "_occN" names are bounded.
constexpr int kNodesPerWRL = 30;

// The question is logged before it is asked, so the log has it whether a hook or the dialog
// answers.
bool Confirm(const char* title, const char* text) {
  qlog("%s: %s", title, text);
  if (confirmHook) return confirmHook(title, text);
  return QRunTextDialog(title, text) == QTextDialog::RESULT_OK;
}

// The chosen path is written into the caller's buffer of size bytes. A false result means there is
// no file to work on, and the tools then stop without a message.
bool AskFile(const char* title, const char* settingsName, char* path, int size) {
  if (fileHook) return fileHook(title, settingsName, path, size);
  return QFileDlg(title, Editor().settings, settingsName, path, size);
}

std::string Lower(std::string s) {
  // Only the letters A to Z change. Other bytes, such as those of UTF-8 letters, stay as they are,
  // whatever the locale.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Join(const std::string& folder, const std::string& file) {
  // An empty folder must not add a slash, or "wall.dof" would turn into "/wall.dof" in the root
  // folder.
  return folder.empty() ? file : folder + "/" + file;
}

// The model files of a folder (plain files only), in listing order.
std::vector<std::string> ListModels(const std::string& folder, const char* extension) {
  // The list is complete before a batch starts, so files the batch writes into the same folder do
  // not join it halfway.
  std::vector<std::string> files;
  QDirectory dir(folder.c_str());
  char name[QDirectory::kNameSize];
  QFileInfo info;
  while (dir.ReadEntry(name, &info))
    if (!info.isDirectory && IsModelFile(name, extension)) files.push_back(name);
  return files;
}

// Runs op on every file behind the dialog; Cancel ends the batch after the current file.
template <typename Op>
int RunBatch(const char* title, const char* text, const std::vector<std::string>& files, Op op) {
  PBatchDialog dialog(title, text);
  int done = 0;
  for (size_t i = 0; i < files.size(); i++) {
    // What op returns is ignored: a file that fails does not stop the batch and still counts as
    // done. Progress is reported afterwards, so cancelling never leaves a file half processed.
    op(files[i]);
    done++;
    if (!ProgressCallback(static_cast<int>(i + 1), static_cast<int>(files.size()),
                          files[i].c_str()))
      break;
  }
  return done;
}

// Before a model file is replaced: a copy of the old one as name.bak, unless a backup exists
// already (the oldest version is kept). False when the copy could not be made.
bool BackUp(const std::string& path) {
  // With no old file there is nothing to lose, and writing may go ahead.
  if (!QFileExists(path.c_str())) return true;
  const std::string bak = path + ".bak";
  if (QFileExists(bak.c_str())) return true;
  if (QCopyFile(path.c_str(), bak.c_str())) return true;
  qwarn("pelvo: can't back up %s; the model is not replaced", path.c_str());
  return false;
}

bool WriteModel(DGeode* model, const std::string& path) {
  // The order matters: when the backup fails, the export is not started and the old model stays in
  // place.
  return BackUp(path) && model->ExportDOF(path.c_str());
}

bool LoadDOF(DGeode* model, const std::string& path) {
  QFile f(path.c_str(), QFile::READ);
  return f.IsOpen() && model->ImportDOF(&f);
}

// The output name of a model: the folder as it is, the file lower-cased.
std::string OutputPath(const std::string& folder, const std::string& file) {
  // "Wall.DOF" is written as "wall.dof". Where the file system tells case apart, that is a second
  // file next to the original, and the backup is made of "wall.dof" if it exists.
  return Join(folder, Lower(file));
}

void OpenCaptureLog(const char* path) {
  qlog_capture_open(path);
}

void CloseCaptureLog(const char* path, bool removeUnused) {
  // Asked before the capture is closed, because the answer decides what becomes of the file: a log
  // with content is opened for the user, an unused one is deleted only on request.
  const bool used = qlog_capture_used();
  qlog_capture_close();
  if (used)
    QNotePad(path);
  else if (removeUnused)
    QRemoveFile(path);
}

bool CutProgress(int done, int total, const char* text) {
  // Passes the callback's answer on, so that cancelling in the dialog also reaches the cutter.
  return ProgressCallback(done, total, text);
}

PASECutHooks CutHooks() {
  PASECutHooks hooks;
  hooks.progress = CutProgress;
  hooks.message = EditorMessage;
  return hooks;
}

}  // namespace

// Passing null for either one brings back the real dialog.
void SetEditorToolHooks(PToolConfirmHook confirm, PFileDialogHook file) {
  confirmHook = confirm;
  fileHook = file;
}

// Compares the end of the name without regard to case: "Wall.DOF" matches ".dof", "wall.dof.bak"
// does not. The name must be longer than the extension, so a file called just ".dof" is no model.
bool IsModelFile(const char* name, const char* extension) {
  const size_t n = std::strlen(name), e = std::strlen(extension);
  return n > e && strcasecmp(name + n - e, extension) == 0;
}

// An empty result stands for no track, and the batch tools test for it before they build any path.
std::string TrackFolder() {
  RTrackVRML* track = EditorTrack();
  return track ? track->GetFolder().cstr() : "";
}

namespace {

// Reads a DOF of the folder, relights it (new normals, white diffuse, emission red 0.8) or not,
// optimises it and writes it back.
bool RewriteModel(const char* who, const char* folder, const char* textureFolder,
                  const char* file, bool relight) {
  // The caller's name in who serves only the log lines, which tell the two public functions apart.
  qdbg("%s(%s), mapDir='%s'\n", who, file, textureFolder);
  const std::string path = Join(folder, file);
  DGeode model(path.c_str());
  model.SetTextureDir(textureFolder);
  if (!LoadDOF(&model, path)) {
    qwarn("%s(%s) failed", who, file);
    return false;
  }
  // Without relighting, the normals and materials are left alone here and only the optimiser runs.
  if (!relight) {
    DGeodeOptimize(&model);
    return WriteModel(&model, OutputPath(folder, file));
  }
  DGeodeGenerateNormals(&model);
  for (int i = 0; i < model.GetMaterialCount(); i++) {
    DMaterial* m = model.GetMaterial(i);
    if (!m) continue;
    m->SetDiffuse(1, 1, 1, 1);
    const float* e = m->GetEmission();
    // Only red is replaced: an emission of (0.1, 0.2, 0.3, 1) becomes (0.8, 0.2, 0.3, 1).
    m->SetEmission(0.8f, e[1], e[2], e[3]);
  }
  // The same three steps in the same order as in ConvertModel: merge vertices, pack indices, then
  // optimise the bursts.
  DGeodeMergeVertices(&model);
  DGeodePackIndices(&model);
  DGeodeOptimizeBursts(&model);
  return WriteModel(&model, OutputPath(folder, file));
}

}  // namespace

// The model is written back to the folder it was read from, under its lower-case name.
bool ProcessModel(const char* folder, const char* textureFolder, const char* file) {
  return RewriteModel("ProcessModel", folder, textureFolder, file, true);
}

bool ModelOptimize(const char* folder, const char* textureFolder, const char* file) {
  return RewriteModel("ModelOptimize", folder, textureFolder, file, false);
}

bool ConvertModel(const char* file, const char* outputFolder, const char* sourceFolder, int kind,
                  bool optimize) {
  qdbg("ConvertModel(geoName=%s), mapDir='%s'\n", file, outputFolder);
  const std::string source = Join(sourceFolder, file);
  auto model = std::make_unique<DGeode>(source.c_str());
  model->SetTextureDir(outputFolder);
  // Stays false for a kind that is neither VRML nor ASE, so such a call ends in the warning and
  // writes nothing.
  bool ok = false;
  std::vector<int> corners;
  if (kind == CONVERT_VRML)
    ok = ImportVRML(model.get(), source.c_str());
  else if (kind == CONVERT_ASE)
    ok = DGeodeImportASE(model.get(), &corners, source.c_str());
  if (ok) {
    if (optimize) {
      DGeodeMergeVertices(model.get());
      DGeodePackIndices(model.get());
      DGeodeOptimizeBursts(model.get());
    }
    std::string name = file;
    // Cuts the last four characters, whatever they are: "wall.ase" becomes "wall.dof". A name of
    // four characters or fewer is kept whole, so "a.b" gives "a.b.dof".
    name = name.size() > 4 ? name.substr(0, name.size() - 4) + ".dof" : name + ".dof";
    ok = WriteModel(model.get(), OutputPath(outputFolder, name));
  }
  if (!ok) qwarn("ConvertModel(%s) failed", file);
  // Done after a failure too, so that textures do not pile up from file to file during a batch.
  if (DTexturePool* pool = zqGetDGlobal()->texturePool) pool->Clear();
  return ok;
}

// Loads one DOF and hands it to the track as a new node. The scene is optional: without a manager
// or scene the node gets its model but no scene node.
bool AddModel(const char* folder, const char* textureFolder, const char* file) {
  qdbg("AddModel(%s,%s)\n", file, folder);
  qdbg("AddModel mapDir='%s'\n", textureFolder);
  RTrackVRML* track = EditorTrack();
  WorldScene* scene = Editor().manager ? Editor().manager->GetWorldScene() : nullptr;
  if (!track) return false;
  const std::string path = Join(folder, file);
  auto node = std::make_unique<RTrackNode>();
  node->flags = 0;
  node->model = std::make_unique<DGeode>(path.c_str());
  node->model->SetTextureDir(textureFolder);
  if (!LoadDOF(node->model.get(), path)) {
    qwarn("ImportDOFs: can't load %s into scene graph", path.c_str());
    return false;
  }
  // The node's name is the bare file name in lower case without its last four characters,
  // "Wall.DOF" giving "wall", while node->file keeps the spelling it was given.
  std::string name = Lower(QGetFileName(file));
  if (name.size() > 4) name.resize(name.size() - 4);
  node->name = name.c_str();
  node->file = file;
  if (scene) {
    node->geodeNode = std::make_unique<WorldGeodeNode>(scene, path.c_str());
    // The scene node works with the model held by the same track node, so the two must stay
    // together for as long as the scene uses them.
    node->geodeNode->UseGeode(node->model.get(), path.c_str());
    scene->AddNode(node->geodeNode.get(), nullptr);
    node->geodeNode->UpdateBounds();
  }
  // The track takes the node over here; node is empty afterwards and must not be used again.
  const bool ok = track->AddNodes(std::move(node));
  qdbg("AddModel() RET\n");
  return ok;
}

// Returns false only when the filter prompt is cancelled. Models that fail to load, or a batch
// that is cancelled, still give true.
bool ImportDOFs(const char* folder, bool useGivenFilter, const char* filter) {
  if (useGivenFilter) {
    // A given filter also replaces the remembered one, so the next prompt offers it. Null counts
    // as "*", which matches every name.
    std::snprintf(importFilter, sizeof importFilter, "%s", filter ? filter : "*");
  } else if (!AskString("Import DOF files", "Enter filter expression:", importFilter,
                        importFilter, sizeof importFilter)) {
    return false;
  }
  const std::string dir = folder && *folder ? folder : TrackFolder();
  std::vector<std::string> files;
  // A file must pass both tests, the .dof extension and the wildcard, so a filter of "*" still
  // brings in nothing but DOF files.
  for (const std::string& f : ListModels(dir, ".dof"))
    if (QMatchWildcard(importFilter, f.c_str())) files.push_back(f);
  RunBatch("Importing...", "Importing matching DOF files.", files,
           [&](const std::string& f) { AddModel(dir.c_str(), dir.c_str(), f.c_str()); });
  return true;
}

bool ConvertSCGTWRL() {
  const std::string track = TrackFolder();
  if (track.empty()) return false;
  if (!Confirm("Convert all SCGT WRL to DOF", "This may take a while, are you sure?"))
    return false;
  // Reads from the SCGT/wrl folder inside the track and writes the DOF files to the track folder
  // itself.
  const std::string source = track + "/SCGT/wrl";
  RunBatch("Converting...", "Converting all WRL files to DOF format.", ListModels(source, ".wrl"),
           [&](const std::string& f) {
             ConvertModel(f.c_str(), track.c_str(), source.c_str(), CONVERT_VRML, true);
           });
  return true;
}

// True means that the batch was run, not that every file was converted; ConvertModel logs each
// failure.
bool ConvertASEBatch(const char* outputFolder, bool interactive, bool optimize,
                     const char* sourceFolder) {
  const std::string track = TrackFolder();
  if (track.empty()) return false;
  const char* log = "Convert ASE-Batch log.txt";
  if (interactive) {
    char text[1200];
    std::snprintf(text, sizeof text, "Convert all ASE files in %s/ase", track.c_str());
    if (!Confirm(text, "This may take a while, are you sure?")) return false;
    // When interactive, the user's answer replaces the optimize argument.
    optimize = Confirm("Optimize resulting DOF files?",
                       "Conversion is faster without optimizations but draws slower.");
    // Only the interactive run opens the capture log, and only that run closes it again below.
    OpenCaptureLog(log);
  }
  if (DTexturePool* pool = zqGetDGlobal()->texturePool) pool->Clear();
  const std::string output = outputFolder && *outputFolder ? outputFolder : track;
  // The default source depends on the output folder chosen just above: with neither given it is
  // the track's own ase folder. AutoASEToDOF leaves the output empty and names its temporary
  // folder as the source.
  const std::string source = sourceFolder && *sourceFolder ? sourceFolder : output + "/ase";
  int failed = 0;
  RunBatch("Converting...", "Converting all ASE files to DOF format.", ListModels(source, ".ase"),
           [&](const std::string& f) {
             failed += !ConvertModel(f.c_str(), output.c_str(), source.c_str(), CONVERT_ASE,
                                     optimize);
           });
  if (interactive) {
    const std::string done = "Done with conversion, check:\n" + output + "/*.dof";
    EditorMessage("Conversion finished", done.c_str());
    CloseCaptureLog(log, false);
  }
  return true;
}

bool AddLighting() {
  const std::string track = TrackFolder();
  if (track.empty()) return false;
  if (!Confirm("Add lighting to all DOFs", "This may take a while, are you sure?")) return false;
  // The files are rewritten in the track folder. As a backup is never overwritten, running this
  // twice still leaves the oldest version in the .bak file.
  RunBatch("Processing...", "Add lighting/normals to all DOF files.", ListModels(track, ".dof"),
           [&](const std::string& f) { ProcessModel(track.c_str(), track.c_str(), f.c_str()); });
  return true;
}

bool OptimizeDOFs() {
  const std::string track = TrackFolder();
  if (track.empty()) return false;
  if (!Confirm("Optimize all DOFs (trackdir/*.dof)", "This may take a while, are you sure?"))
    return false;
  RunBatch("Processing...", "Optimizing all DOF files.", ListModels(track, ".dof"),
           [&](const std::string& f) {
             qdbg("Model '%s'\n", f.c_str());
             // Unlike AddLighting, this keeps the normals and materials the files came with.
             ModelOptimize(track.c_str(), track.c_str(), f.c_str());
           });
  return true;
}

bool ExportWRL() {
  RTrackVRML* track = EditorTrack();
  if (!track) return false;
  const std::string folder = TrackFolder();
  // Nothing is exported when the track folder holds a track.ar, and the user is not asked either.
  if (QFileExists((folder + "/track.ar").c_str())) return false;
  if (!Confirm("Export all DOF files to WRL", "This may take a while, are you sure?"))
    return false;
  const std::string wrl = folder + "/wrl";
  // The result is not checked because the folder may exist from an earlier export. If it could not
  // be made, the exports below fail and clear ok.
  mkdir(wrl.c_str(), 0755);
  const std::string text = "Converting DOF to WRL (in " + folder + "/wrl).";
  PBatchDialog dialog("Processing...", text.c_str(), false);
  bool ok = true;
  const int count = track->GetNodeCount();
  for (int i = 0; i < count; i++) {
    RTrackNode* node = track->GetNode(i);
    char path[1200];
    // Thirty nodes share a file: nodes 0 to 29 go to objects_group_0.wrl, node 30 starts
    // objects_group_1.wrl.
    std::snprintf(path, sizeof path, "%s/objects_group_%d.wrl", wrl.c_str(), i / kNodesPerWRL);
    ProgressCallback(i, count, node->name.cstr());
    glFinish();
    // The first index of a group passes no flag and the others append to the same file. A failed
    // node clears ok, but the loop goes on with the rest.
    if (node->model &&
        !DGeodeExportVRML(node->model.get(), node->name.cstr(), path,
                          i % kNodesPerWRL == 0 ? 0 : VRML_APPEND))
      ok = false;
  }
  return ok;
}

bool CutASE() {
  char path[1024] = {};
  if (!AskFile("Cut ASE apart", "cutase", path, sizeof path)) return false;
  PBatchDialog dialog("Cut ASE", "Cutting ASE apart.");
  // "output" is relative to the current directory, which is why the message below is put together
  // from QGetCurrentDir.
  if (!ASECut(path, "output", CutHooks())) {
    qerr("Failed to cut ASE apart");
    return false;
  }
  qstring cwd;
  QGetCurrentDir(&cwd);
  const std::string text = std::string("Split ASE files are in ") + cwd.cstr() + "/output";
  EditorMessage("Done", text.c_str());
  return true;
}

namespace {

bool CutMultiSub(const char* input, const char* outputFolder, bool announce,
                 std::vector<std::string>* written) {
  const char* log = "TEMP_ase_cut_multisub.txt";
  char path[1024] = {};
  // A path from the caller skips the file dialog; AutoASEToDOF relies on this, having asked
  // already.
  if (input && *input) {
    std::snprintf(path, sizeof path, "%s", input);
  } else if (!AskFile("Cut ASE-MultiSub apart", "cutase_ms", path, sizeof path)) {
    return false;
  }
  std::string output = outputFolder ? outputFolder : "";
  // Without a given folder the pieces go to the track's ase folder, where ConvertASEBatch looks by
  // default. Without a track they go to "output" under the current directory.
  if (output.empty()) output = EditorTrack() ? TrackFolder() + "/ase" : "output";
  OpenCaptureLog(log);
  bool ok;
  {
    // The inner block closes the progress dialog before the log or the message is shown.
    PBatchDialog dialog("Cut ASE/MultiSub", "Cutting ASE apart.");
    PASECutHooks hooks = CutHooks();
    // Collects the paths of the files written so that the caller can delete them later; null when
    // the caller does not need them.
    hooks.written = written;
    ok = ASECutMS(path, output.c_str(), hooks);
  }
  if (!ok) qerr("Failed to cut ASE apart");
  // Runs after failure as well as success, so the capture never stays open.
  CloseCaptureLog(log, true);
  if (ok && announce) {
    const std::string text = "Converted into " + output + " now try 'Convert ASE batch'";
    EditorMessage("Cut Multi/sub ASE", text.c_str());
  }
  return ok;
}

}  // namespace

bool CutASEMultiSub(const char* input, const char* outputFolder, bool announce) {
  return CutMultiSub(input, outputFolder, announce, nullptr);
}

// Cuts a multi-material ASE into a temporary folder, converts the pieces and clears up. The DOF
// files end up in the track folder, not next to the chosen file, so without a track the conversion
// step fails and the error message appears.
bool AutoASEToDOF() {
  char path[1024] = {};
  if (!AskFile("Auto - Ase to Dof", "cutase_ms", path, sizeof path)) return false;
  std::string folder = path;
  const size_t slash = folder.find_last_of('/');
  // "a/b/x.ase" gives "a/b" and a bare "x.ase" gives ".". For "/x.ase" the folder is empty, and
  // the slash added below makes the path start at the root.
  folder = slash == std::string::npos ? "." : folder.substr(0, slash);
  // A fresh folder of our own: nothing in it but what this run writes.
  std::string temp = folder + "/TEMPDELETEASES.XXXXXX";
  // mkdtemp replaces the X characters inside temp itself, so from here on temp holds the real
  // folder name.
  if (!mkdtemp(temp.data())) {
    qwarn("AutoASEToDOF: can't make a temporary folder in %s", folder.c_str());
    EditorMessage("Error", "Automatic Ase to Dof failed.");
    return false;
  }
  // Asked before the cutting starts, so the long part runs through without further questions.
  const bool optimize = Confirm("Optimize resulting DOF files?",
                                "Conversion is faster without optimizations but draws slower.");
  std::vector<std::string> written;
  // No announcement here, since its advice to start the batch conversion would be wrong when that
  // follows by itself.
  bool ok = CutMultiSub(path, temp.c_str(), false, &written);
  if (ok) ok = ConvertASEBatch("", false, optimize, temp.c_str());
  // Deletes only the files reported as written, even when cutting or converting failed. The folder
  // goes only if that leaves it empty.
  for (const std::string& f : written)
    QRemoveFile(f.c_str());
  if (!QRemoveDir(temp.c_str())) qwarn("AutoASEToDOF: %s is not empty; left as it is", temp.c_str());
  if (ok)
    EditorMessage("Done", "Automatic Ase to Dof finished.");
  else
    EditorMessage("Error", "Automatic Ase to Dof failed.");
  return ok;
}

bool WriteShaderTemplates() {
  RTrackVRML* track = EditorTrack();
  if (!track) {
    EditorMessage("Error", "There is no track yet.");
    return false;
  }
  const std::string path = "data/tracks/" + Editor().trackName + "/track_template.shd";
  QFile file(path.c_str(), QFile::WRITE | QFile::SAFE);
  bool ok = file.IsOpen() && track->GenerateShaderFile(&file);
  // Close stands on the left so that it runs even when generating failed, and an error that shows
  // up only on closing still counts.
  ok = file.Close() && ok;
  if (!ok) {
    EditorMessage("Error", ("Can't write " + path).c_str());
    return false;
  }
  EditorMessage("Info", ("Shader templates written in " + path).c_str());
  QNotePad(path.c_str());
  return true;
}

// False also when there was no cache to delete, so it does not necessarily mean an error.
bool DeleteCollisionCache() {
  if (!EditorTrack()) return false;
  const std::string cache = TrackFolder() + "/cache/trackcollision.bin";
  return QFileExists(cache.c_str()) && QRemoveFile(cache.c_str());
}

// The result tells whether the index belongs to a tool, not whether the tool worked: without a
// track a known button does nothing and still gives true.
bool RunToolButton(int i) {
  const bool track = EditorTrack() != nullptr;
  switch (i) {
    case 3:
      if (track) ConvertSCGTWRL();
      return true;
    case 4:
      // The stored collision data no longer fits once models have been added, so it goes after an
      // import but stays when the prompt was cancelled.
      if (track && ImportDOFs("", false, "")) DeleteCollisionCache();
      return true;
    case 5:
      if (track) AddLighting();
      return true;
    case 6:
      if (track) ConvertASEBatch("", true, false, "");
      return true;
    case 7:
      if (track) SplitTrack();
      return true;
    // The cutting tools work on a file the user picks, so they are offered without a track as
    // well.
    case 8: CutASE(); return true;
    case 9: CutASEMultiSub("", "", true); return true;
    case 10:
      if (track) WriteShaderTemplates();
      return true;
    case 11: AutoASEToDOF(); return true;
    case 12:
      if (track) OptimizeDOFs();
      return true;
    default: return false;
  }
}
