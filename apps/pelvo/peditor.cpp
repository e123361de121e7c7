/*
 * Runs the track editor: sets up the window, GUI and race manager, loads and saves tracks,
 * switches between editing modes and draws each frame. All of it shares the one PEditor returned
 * by Editor(). InitEditor builds that state and installs idleFunc, which renders, then steps the
 * spline search, camera and audio; exitFunc stores the mode and camera and takes things down.
 * SetMode, PaintScene and its overlay hand over to the functions of the current mode. The track is
 * reached through the manager and may be absent, so most operations test EditorTrack() first.
 */
#include "apps/pelvo/peditor.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "apps/pelvo/pecamera.h"
#include "apps/pelvo/petools.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qbutton.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qcheck.h"
#include "naxo/app/qdialog.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qlabel.h"
#include "naxo/app/qlistbox.h"
#include "naxo/app/qprogressdialog.h"
#include "naxo/app/qradio.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qstringdialog.h"
#include "naxo/app/qtextdialog.h"
#include "naxo/app/qtitlebar.h"
#include "naxo/app/qwindowmanager.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qcolor.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qeval.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qrect.h"
#include "naxo/core/qsystem.h"
#include "naxo/net/qnet.h"
#include "sim/present/raudio.h"
#include "sim/race/rmanager.h"
#include "sim/race/tv.h"
#include "sim/track/rmovablebodylist.h"
#include "sim/track/rtracknode.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rcar.h"
#include "world/worldgeodenode.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/camera/dcamera.h"
#include "zq/model/dgeode.h"
#include "zq/shader/dfps.h"
#include "zq/shader/dworld.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexfont.h"

namespace {

// The developer test hook's scene and output folder (in the working folder).
constexpr const char* kDevCutInput = "dev_test_multisub.ase";
constexpr const char* kDevCutOutput = "dev_test_multisub";

// The car whose body the camera previews of modes F2 and F3 move.
constexpr const char* kDefaultCarFolder = "tovik_r1";

// While these are null the real dialogs run; a hook that is set answers in their place and no
// window opens.
PStringDialogHook stringDialogHook = nullptr;
PMessageHook messageHook = nullptr;

// Null before an application exists. The size helpers below then give 0, so code that only needs a
// height or width can run without a window.
QShell* Shell() {
  return QCurrentApp() ? QCurrentApp()->GetShell() : nullptr;
}
int ShellHeight() {
  return Shell() ? Shell()->GetHeight() : 0;
}
int ShellWidth() {
  return Shell() ? Shell()->GetWidth() : 0;
}

// The callers take a result of 1 as accepted and any other value as cancelled, so a hook has to
// follow the same convention. The rectangle is used only by the real dialog.
int RunStringDialog(const char* title, const char* prompt, char* buffer, int size,
                    const QRect* rect = nullptr) {
  qdbg("Asking: %s\n", title);
  if (stringDialogHook) return stringDialogHook(title, prompt, buffer, size);
  return QRunStringDialog(title, prompt, buffer, size, 1, rect);
}

// The manager is owned here and not by PEditor, whose manager field is a bare pointer. Whoever
// resets this owner must also renew or clear that field, as InitEditor and exitFunc do.
std::unique_ptr<RManager>& ManagerOwner() {
  static std::unique_ptr<RManager> owner;
  return owner;
}

}  // namespace

// Built on first use. ResetEditor assigns into the same object, so a PEditor reference taken
// earlier still refers to the live editor, though pointers held inside it may have changed.
PEditor& Editor() {
  static PEditor editor;
  return editor;
}

// The volumes go first because the world still lists them, and the assignment frees the old vector
// and loses the manager pointer needed to reach the world.
void ResetEditor() {
  DropShadowVolumes();
  Editor() = PEditor();
}

// The world is given raw pointers while e.shadowVolumes owns the objects. Its list is therefore
// emptied before the vector frees them; the other order would leave it with dangling pointers.
void DropShadowVolumes() {
  PEditor& e = Editor();
  WorldScene* scene = e.manager ? e.manager->GetWorldScene() : nullptr;
  if (scene && scene->GetWorld()) scene->GetWorld()->ClearShadowVolumes();
  e.shadowVolumes.clear();
}

// Replaces the whole set, so it can be called again after a load. Without a world or a track it
// leaves no volumes at all.
void BuildShadowVolumes() {
  DropShadowVolumes();
  PEditor& e = Editor();
  WorldScene* scene = e.manager ? e.manager->GetWorldScene() : nullptr;
  RTrackVRML* track = EditorTrack();
  if (!scene || !scene->GetWorld() || !track) return;
  const float* sun = scene->GetAtmosphere().sunDirection;
  DVector3 light(sun[0], sun[1], sun[2]);
  // A zero sun vector gives no direction to extrude along, so straight down is used instead.
  if (light.IsZero()) light = DVector3(0, -1, 0);
  // Far enough to reach the ground from anything on the track.
  constexpr float kReach = 1000.0f;
  for (int i = 0; i < track->GetNodeCount(); i++) {
    RTrackNode* node = track->GetNode(i);
    if (!node || !node->model) continue;
    auto volume = std::make_unique<DShadowVolume>();
    volume->Create(node->model.get(), light, kReach);
    // The world's refusal ends the loop: the refused volume is freed with its unique_ptr, and
    // those already added stay in use.
    if (!scene->GetWorld()->AddShadowVolume(volume.get())) break;
    e.shadowVolumes.push_back(std::move(volume));
  }
  qlog("pelvo: %d shadow volumes", static_cast<int>(e.shadowVolumes.size()));
}

// Steps through the renderer's modes and wraps to 0. The number is kept even without a scene.
// Volumes are built on the first non-zero mode that finds none, and they are kept when the cycle
// returns to 0, so switching back costs no rebuild.
void NextShadowMode() {
  PEditor& e = Editor();
  e.shadowMode = (e.shadowMode + 1) % WorldRenderer::kStencilShadowModes;
  qdbg("F9: new renderer stencil shadow mode: %d\n", e.shadowMode);
  WorldScene* scene = e.manager ? e.manager->GetWorldScene() : nullptr;
  if (!scene) return;
  scene->GetRenderer()->SetStencilShadowMode(e.shadowMode);
  if (e.shadowMode != 0 && e.shadowVolumes.empty()) BuildShadowVolumes();
}

RTrackVRML* EditorTrack() {
  return Editor().manager ? Editor().manager->GetTrack() : nullptr;
}

// Passing null for a hook brings the real dialog back.
void SetEditorDialogHooks(PStringDialogHook ask, PMessageHook message) {
  stringDialogHook = ask;
  messageHook = message;
}

namespace {
PConfirmHook confirmHook = nullptr;
}

void SetEditorConfirmHook(PConfirmHook confirm) {
  confirmHook = confirm;
}

// The real dialog is reduced to 1 for OK and 0 for every other way out; a hook's value is returned
// unchanged.
int EditorConfirm(const char* title, const char* text) {
  if (confirmHook) return confirmHook(title, text);
  return QRunTextDialog(title, text, 0) == QTextDialog::RESULT_OK ? 1 : 0;
}

// The text is logged before the hook is tried, so it reaches the log whichever way it is shown.
void EditorMessage(const char* title, const char* text) {
  qlog("%s: %s", title, text);
  if (messageHook) {
    messageHook(title, text);
    return;
  }
  QRunTextDialog(title, text, QTextDialog::OK_ONLY);
}

// Start-up.

QApp* CreateEditorApp(QInfo* settings) {
  // Static because the application is handed the addresses of both rectangles, which must stay
  // valid after this function returns.
  static QRect windowRect;
  static QRect bcRect;
  PEditor& e = Editor();
  e.settings = settings;
  windowRect = QRect(settings->GetInt("resolution.x", -1), settings->GetInt("resolution.y", -1),
                     settings->GetInt("resolution.width", 640),
                     settings->GetInt("resolution.height", 480));
  e.view.width = settings->GetInt("view.width", 512);
  e.view.height = settings->GetInt("view.height", 512);
  bcRect = QRect(e.view.x, e.view.y, e.view.width, e.view.height);
  auto* app = new QApp("pelvo", "Pelvo");
  app->DisableBC();
  app->DisableStateManager();
  app->SetBCRect(&bcRect);
  app->SetWindowRect(&windowRect);
  // Full screen, size and depth are all set before Create, which makes the window from them; the
  // canvas is only asked for afterwards.
  if (settings->GetInt("resolution.fullscreen", 0) != 0) app->PrefFullScreen();
  QAppMode* mode = app->GetMode();
  mode->width = windowRect.width;
  mode->height = windowRect.height;
  mode->bits = settings->GetInt("resolution.bits", 16);
  app->Create();
  if (QShell* shell = app->GetShell())
    if (shell->GetCanvas()) shell->GetCanvas()->SetDoubleBuffer(1);
  e.app = app;
  return app;
}

int PelvoMain(int argc, char** argv) {
  (void)argc, (void)argv;  // the editor takes no arguments
  tvInit();
  // Ownership passes to the editor through CreateEditorApp, and exitFunc deletes it. Do not delete
  // it here.
  auto* settings = new QInfo("pelvo.ini", QInfo::QUIET);
  qdbg_setup(settings);
  QApp* app = CreateEditorApp(settings);
  if (!app) return 1;
  InitEditor();
  if (settings->GetInt("dev.test_asecut_ms", 0) != 0) {
    // The developer's check of the multi/sub cutter: a fixed scene into a fixed folder.
    CutASEMultiSub(kDevCutInput, kDevCutOutput, true);
    app->Exit(0);
  }
  app->Run(nullptr, nullptr);
}

// The order matters: the camera and manager must exist before a track is loaded, the GUI before
// SetMode sets radios and button captions, and everything the frame uses before idleFunc is
// installed.
void InitEditor() {
  PEditor& e = Editor();
  QApp* app = QCurrentApp();
  e.app = app;
  if (app) app->RunPending(nullptr, nullptr);
  qnInit();
  zqGetDGlobal()->flags |= 1;  // textures from their image files
  e.font = std::make_unique<DTexFont>();
  if (e.font->Load("data/fonts/din14")) e.font->SetScale(0.85f, 1.0f);
  if (Shell()) e.titleBar = std::make_unique<QTitleBar>(Shell(), kEditorTitle);
  e.camera = std::make_unique<CameraController>();
  ManagerOwner() = std::make_unique<RManager>(1);
  e.manager = ManagerOwner().get();
  if (!e.manager->Create()) qwarn("pelvo: the race manager could not be created");
  if (WorldScene* ws = e.manager->GetWorldScene())
    if (ws->GetRenderer()) ws->GetRenderer()->CreateStatistics();
  e.currentSpline = -1;
  // An existing car is kept, so a second call does not load the body again.
  if (!e.defaultCar) {
    e.defaultCar = std::make_unique<RCar>(kDefaultCarFolder, 0u, nullptr);
    e.defaultCar->Load();
  }
  // This only restores the name of the last track; its models are loaded further down, and only
  // when settings.auto_load asks for it.
  LoadLastTrack();
  e.fps = std::make_unique<DFPS>(1);
  e.fog = e.settings && e.settings->GetBool("gfx.fog", false);
  BuildGUI();
  if (app) app->RunPending(nullptr, nullptr);
  if (app) {
    app->SetIdleProc(idleFunc);
    app->SetExitProc(exitFunc);
    app->SetEventProc(eventFunc);
  }
  if (e.settings && e.settings->GetInt("settings.auto_load", 0) != 0) LoadModels();
  // Comes after the optional load so that the mode's enter function finds the track already there.
  SetMode(e.settings ? e.settings->GetInt("settings.mode", 0) : 0);
  // Seven numbers in the order exitFunc writes them: x, y, z, pitch, yaw, roll, then the field of
  // view.
  float t[7] = {};
  if (e.settings) e.settings->GetFloats("settings.transform", 7, t, nullptr);
  for (int i = 0; i < 6; i++)
    e.camera->transform[i] = t[i];
  e.camera->fov = t[6];
}

void BuildGUI() {
  PEditor& e = Editor();
  QShell* shell = Shell();
  if (!shell) return;
  static const char* const kToolCaptions[kToolButtons] = {
      "Select track", "Reload track (Shift-L)", "Save track (Shift-S)", "Convert SCGT wrl's",
      "(I)mport DOF models", "Add lighting", "ASE->DOF batch", "Splitter", "Cut ASE apart",
      "Cut Multisub ASE", "Make track_template.shd", "Auto - Ase To Dof", "Optimize DOFs"};
  const int x0 = e.view.x - 2, y0 = e.view.y + e.view.height + 10;
  // Seven cells to a row, 136 by 40 pixels apart. Tool 9 falls in column 2 of row 1, at x0 + 272,
  // y0 + 40. The loop runs one step past the buttons so that the check box takes the next free
  // cell.
  for (int i = 0; i <= kToolButtons; i++) {
    const QRect r(x0 + (i % 7) * 136, y0 + (i / 7) * 40, 126, 35);
    if (i < kToolButtons)
      e.tools[i] = std::make_unique<QButton>(shell, &r, kToolCaptions[i]);
    else
      e.objectMode = std::make_unique<QCheck>(shell, &r, "Object mode (camera)");
  }
  static const char* const kModeNames[kEditorModes] = {
      "Positions (F1)",        "Track cameras (F2)",  "Track keyframe cameras (F3)",
      "Model properties (F4)", "Road splines (F5)",   "Ambient sounds (F6)",
      "Animated objects (F7)"};
  const int rx = e.view.x + e.view.width + 10;
  int y = e.view.y + 2;
  for (int i = 0; i < kEditorModes; i++, y += 20) {
    const QRect r(rx, y, 170, 20);
    e.radios[i] = std::make_unique<QRadio>(shell, &r, kModeNames[i], 1000);
  }
  e.radios[0]->SetOn(true);
  // y has already moved past the last radio, so the label sits 5 pixels below the list.
  const QRect label(rx, y + 5 - 20 + 20, 170, 20);
  e.operations = std::make_unique<QLabel>(shell, &label, "Operations");
  const int by = label.y + 20;
  // Columns of six: button 7 goes to column 1, row 1, at rx + 170, by + 36. The caption is a
  // placeholder until SetModeButtons replaces it.
  for (int i = 0; i < kModeButtons; i++) {
    const QRect r(rx + (i / 6) * 170, by + (i % 6) * 36, 165, 30);
    e.modeButtons[i] = std::make_unique<QButton>(shell, &r, "--op--");
  }
  // Mode F7's panels take the place of the per-mode buttons, which it hides.
  AnimBuildGUI(QRect(rx, by, 340, 310));
}

// Track operations.

void SelectTrack(const char* name) {
  // A null name counts as empty. Only the name and the title change here; nothing is loaded. The
  // title is cut to 255 characters, while trackName keeps the full name.
  const char* n = name ? name : "";
  qdbg("SelectTrack(%s)\n", n);
  char title[256];
  std::snprintf(title, sizeof title, "%s - %s", kEditorTitle, n);
  if (Editor().titleBar) Editor().titleBar->SetTitle(title);
  Editor().trackName = n;
}

// Unloads the current track and takes the stored name, without loading its models. The selections
// are indices into the old track, so they are set to -1 before anything can use them on the next
// one.
void LoadLastTrack() {
  PEditor& e = Editor();
  if (e.manager) e.manager->UnloadTrack();
  e.currentCamera = -1;
  e.selectedNode = -1;
  e.currentAudio = -1;
  e.selectedKeyframe = -1;
  AnimForget();
  qstring last;
  if (e.settings) e.settings->GetString("track.lasttrack", &last, "");
  SelectTrack(last.cstr());
}

// True means carry on. With no dialog open there is nobody to cancel, so the work continues;
// otherwise the dialog's Poll decides, and it also pumps events, so editor code can run again
// inside this call.
bool ProgressCallback(int current, int total, const char* text) {
  PEditor& e = Editor();
  if (!e.progress) return true;
  if (text) e.progress->SetProgressText(text);
  e.progress->SetProgress(current, total);
  glFlush();
  return e.progress->Poll();
}

namespace {
// The track loader's hook: remaining of total files.
bool LoaderProgress(int remaining, int total, const char* file) {
  // Turns files remaining into files done: 3 remaining of 10 is shown as 7 of 10.
  return ProgressCallback(total - remaining, total, file);
}
}  // namespace

bool LoadModels() {
  PEditor& e = Editor();
  // The progress dialog pumps events; a second Shift+L meanwhile must not start a second load.
  if (e.loading) return false;
  // Stays set until the end, past the error message and the rebuilding of the groups. An early
  // return added below would have to clear it, or no further load could start.
  e.loading = true;
  std::unique_ptr<QProgressDialog> dialog;
  if (Shell()) {
    const QRect r(100, 100, 400, 150);
    dialog = std::make_unique<QProgressDialog>(Shell(), &r, "Loading", "Loading models.");
    dialog->Create();
    // A borrowed pointer for ProgressCallback. It is cleared before the dialog is destroyed, so a
    // later callback finds null.
    e.progress = dialog.get();
  }
  // Reads the name from the settings again, so when there are settings the track loaded is the one
  // stored in track.lasttrack, whatever trackName held before.
  LoadLastTrack();
  // A copy, so the name stays the same for the load and its messages even if an event handled
  // meanwhile changes trackName.
  const std::string name = e.trackName;
  bool ok = false;
  // The volumes belong to the models about to go.
  DropShadowVolumes();
  if (!RTrack::IsValidID(name.c_str())) {
    qwarn("pelvo: track name '%s' is not a plain folder name", name.c_str());
  } else if (e.manager) {
    ok = e.manager->LoadTrack(name.c_str(), LoaderProgress);
  }
  e.progress = nullptr;
  dialog.reset();
  if (!ok) {
    EditorMessage("Error", "Can't load track!");
  } else if (RTrackVRML* track = EditorTrack()) {
    qlog("Track '%s' loaded", name.c_str());
    // Bad indices are only reported: the track stays loaded and the result stays true.
    for (int i = 0; i < track->GetNodeCount(); i++) {
      RTrackNode* node = track->GetNode(i);
      if (node && node->model && !node->model->CheckIndices())
        qwarn("Track node %d (%s) is bad!", i, node->file.cstr());
    }
    if (e.shadowMode != 0) BuildShadowVolumes();
    // Mode F7 starts at the track's first animated object.
    AnimRebuildGroups();
    AnimModeKey(0x22, nullptr);
  }
  // Stops a flight that was under way, so the camera does not drift on with the speed it had
  // before the load.
  if (e.camera) e.camera->Stop();
  e.loading = false;
  return ok;
}

// A null or empty name asks the user, starting from the current name. True means the name was
// accepted and stored; whether its models loaded is reported by LoadModels itself.
bool SelectTrackDialog(const char* name) {
  PEditor& e = Editor();
  char answer[81] = {};
  if (!name || !*name) {
    std::snprintf(answer, sizeof answer, "%s", e.trackName.c_str());
    if (RunStringDialog("Select track", "Enter the track name", answer, sizeof answer) != 1)
      return false;
  } else {
    std::snprintf(answer, sizeof answer, "%s", name);
  }
  // A track is one folder under data/tracks: anything else is refused before it is stored.
  if (!RTrack::IsValidID(answer)) {
    EditorMessage("Error", "A track name is one folder name (letters, digits and '_').");
    return false;
  }
  // Must be stored before LoadModels, which takes the name from this setting and would otherwise
  // load the previous track.
  if (e.settings) {
    e.settings->SetString("track.lasttrack", answer);
    e.settings->Write();
  }
  SelectTrack(answer);
  ResetCamera();
  LoadModels();
  return true;
}

// Returns false without a message when no track is loaded; a failed save does show one. The
// progress dialog is closed first so that it does not stay open behind the message.
bool SaveTrack() {
  RTrackVRML* track = EditorTrack();
  if (!track) return false;
  std::unique_ptr<QProgressDialog> dialog;
  if (Shell()) {
    const QRect r(100, 100, 400, 100);
    dialog = std::make_unique<QProgressDialog>(Shell(), &r, "Saving", "Saving track definition.",
                                               QProgressDialog::NO_CANCEL);
    dialog->Create();
  }
  const bool ok = track->Save();
  dialog.reset();
  if (ok)
    EditorMessage("Notice", "Track saved");
  else
    EditorMessage("Error", "Can't save track!");
  return ok;
}

// Puts the camera 10 m above the origin, looking level. It needs the camera made by InitEditor, as
// do the two functions below.
void ResetCamera() {
  float* t = Editor().camera->transform;
  t[0] = 0, t[1] = 10, t[2] = 0;
  t[3] = t[4] = t[5] = 0;
}

// The angles are left alone, so the camera keeps looking the same way from its new place.
void SetCameraPosition(const DVector3& p) {
  float* t = Editor().camera->transform;
  t[0] = p.x, t[1] = p.y, t[2] = p.z;
}

void GotoPickPoint() {
  SetCameraPosition(Editor().pickStart + DVector3(0, 4, 0));
}

// The mode framework.

void SetMode(int m) {
  PEditor& e = Editor();
  // Also covers a bad value from the settings file: a stored mode of -3 opens mode 0.
  if (m < 0 || m >= kEditorModes) m = 0;
  // A model hidden by the F4 blink is shown again when the mode changes.
  RTrackVRML* track = EditorTrack();
  // The selection may be -1 or lie outside the present track, so it is checked against the node
  // count before use.
  if (track && e.selectedNode >= 0 && e.selectedNode < track->GetNodeCount()) {
    RTrackNode* node = track->GetNode(e.selectedNode);
    if (node && node->geodeNode) node->geodeNode->Show();
  }
  // Set before the enter function runs, so code called from there already sees the new mode.
  e.mode = m;
  if (m != 6) AnimHideAll();
  switch (m) {
    case 0: GridModeEnter(); break;
    case 1: TrackCamModeEnter(); break;
    case 2: KeyframeModeEnter(); break;
    case 3: PropsModeEnter(); break;
    case 4: SplineModeEnter(); break;
    case 5: AudioModeEnter(); break;
    default: AnimModeEnter(); break;
  }
  for (int i = 0; i < kEditorModes; i++) {
    if (!e.radios[i]) continue;
    e.radios[i]->SetOn(i == m);
    e.radios[i]->Paint(0);
  }
}

// captions is a list ended by a null entry, which is needed even when it fills all the buttons,
// because the entry is read before the count is checked. A null list hides every button.
void SetModeButtons(const char* const* captions) {
  PEditor& e = Editor();
  int i = 0;
  for (; captions && captions[i] && i < kModeButtons; i++) {
    if (!e.modeButtons[i]) continue;
    e.modeButtons[i]->SetText(captions[i]);
    e.modeButtons[i]->Show();
  }
  // Carries on from where the first loop stopped: after three captions, buttons 0 to 2 are shown
  // and those from 3 on are hidden.
  for (; i < kModeButtons; i++) {
    if (!e.modeButtons[i]) continue;
    e.modeButtons[i]->Hide();
    e.modeButtons[i]->Paint(0);
  }
}

// Returns -1 when cancelled, count for an empty answer (a new item) and otherwise an existing
// index. With count 3, an empty answer gives 3 and "2" gives 2, while "3" and "2x" show the error
// and ask again. With count 0 only an empty answer or a cancel ends the loop. Callers must test
// for -1 and for count before indexing.
int AskIndex(const char* prompt, int count, int current) {
  char text[256];
  if (count > 0)
    std::snprintf(text, sizeof text, "%s (0..%d) (empty=new)", prompt, count - 1);
  else
    std::snprintf(text, sizeof text, "%s (none existing yet)", prompt);
  for (;;) {
    char answer[129] = {};
    // A current of -1 leaves the field empty, so accepting it straight away means a new item.
    if (current != -1) std::snprintf(answer, sizeof answer, "%d", current);
    if (RunStringDialog("Enter an index", text, answer, sizeof answer) != 1) return -1;
    if (!answer[0]) return count;
    char* end = nullptr;
    const long v = std::strtol(answer, &end, 10);
    if (end != answer && *end == 0 && v >= 0 && v < count) return static_cast<int>(v);
    EditorMessage("Error", "Value out of range.");
  }
}

// out is written only when the dialog is accepted, and the text is cut to fit outSize with its
// terminator.
bool AskString(const char* title, const char* prompt, const char* def, char* out, int outSize) {
  char answer[257] = {};
  std::snprintf(answer, sizeof answer, "%s", def ? def : "");
  if (RunStringDialog(title, prompt, answer, sizeof answer) != 1) return false;
  if (out && outSize > 0) std::snprintf(out, static_cast<size_t>(outSize), "%s", answer);
  return true;
}

bool AskIntValue(const char* title, const char* prompt, int value, int* out) {
  char answer[81] = {};
  std::snprintf(answer, sizeof answer, "%d", value);
  const QRect r(500, 150, 350, 150);
  if (RunStringDialog(title, prompt, answer, sizeof answer, &r) != 1) return false;
  // The text goes through Eval and no range is checked here, so callers must limit the value
  // themselves. After a cancel, out keeps its old value.
  if (out) *out = Eval(answer);
  return true;
}

bool PreviewCancelled() {
  QEventPump();
  bool cancelled = false;
  // Input during a preview is not kept: only Escape counts, and ends it.
  while (QEventPending()) {
    QEvent ev;
    QEventNext(&ev);
    if (ev.type == QEVENT_KEY_PRESS && (ev.code & 0xFFFF) == 27) cancelled = true;
  }
  return cancelled;
}

// Rendering.

void SetPerspective(int width, int height, float fov) {
  // Read from the settings on the first call and then kept, so a later change of gfx.visibility
  // does not reach this projection.
  static float far = -1;
  if (far < 0) far = Editor().settings ? Editor().settings->GetFloat("gfx.visibility", 300) : 300;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  DMatrix4 p;
  // A height of 0 gives an aspect of 1 instead of a division by zero; 640 by 480 gives about 1.33.
  p.MakePerspective(fov, height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1,
                    1, far);
  glLoadMatrixf(p.m);
  // Leaves the modelview matrix selected and set to identity, which is the state the drawing after
  // it starts from.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Must come before the first OverlayLine of a frame: it puts the text position back to the top
// left of the view, and each line then moves it down.
void BeginOverlay() {
  PEditor& e = Editor();
  e.overlayX = e.view.x + 15;
  e.overlayY = e.view.y + 5;
  if (Shell() && Shell()->GetCanvas()) Shell()->GetCanvas()->Set2D();
  glColor3f(1, 1, 1);
  if (e.font) e.font->SetColor(QColor(255, 0, 0, 255));
}

void OverlayLine(const char* text) {
  PEditor& e = Editor();
  if (e.textOverlay && e.font && e.font->IsLoaded() && text) {
    // overlayY counts down from the top while the text is placed from the bottom. With a shell 480
    // high, overlayY 5 and text 12 high, y is 463.
    const float y = static_cast<float>(ShellHeight() - e.overlayY) - e.font->GetHeight(text);
    // The black copy, offset by 2 pixels, is painted first so that the white text lies on top of
    // its shadow.
    e.font->SetColor(QColor(0, 0, 0, 255));
    e.font->Paint(text, static_cast<float>(e.overlayX + 2), y - 2);
    e.font->SetColor(QColor(255, 255, 255, 255));
    e.font->Paint(text, static_cast<float>(e.overlayX), y);
  }
  // Moves on even when nothing was drawn, which is why an empty string works as a blank line.
  e.overlayY += 16;
}

// Bit 2 of flags looks from previewEye to previewPoint; without it the view follows the editor
// camera's transform. Returns early without a track or scene, before any camera value is changed.
void PaintScene(int flags) {
  PEditor& e = Editor();
  RTrackVRML* track = EditorTrack();
  if (Shell() && Shell()->GetCanvas()) Shell()->GetCanvas()->Set3D();
  WorldScene* scene = e.manager ? e.manager->GetWorldScene() : nullptr;
  if (!track || !scene) return;
  // The animated objects show their current pose (the editor's clock stands, so they rest).
  if (RMovableBodyList* movables = track->GetMovableBodies()) movables->Update();
  const float visibility = e.settings ? e.settings->GetFloat("gfx.visibility", 300) : 300;
  DCamera* cam = scene->GetCamera();
  cam->viewportX = e.view.x;
  // The view rectangle is measured from the top and OpenGL's viewport from the bottom. With a
  // shell 768 high, view.y 10 and height 512, the viewport starts at 246.
  cam->viewportY = ShellHeight() - e.view.y - e.view.height;
  cam->viewportWidth = e.view.width;
  cam->viewportHeight = e.view.height;
  cam->zNear = 0.1f;
  cam->zFar = visibility;
  cam->aspect = e.view.height > 0 ? static_cast<float>(e.view.width) / e.view.height : 1;
  if (flags & 2) {
    cam->method = DCamera::METHOD_LOOKAT;
    cam->from = e.previewEye;
    cam->target = e.previewPoint;
    cam->up = DVector3(0, 1, 0);
  } else {
    const float* t = e.camera->transform;
    cam->method = DCamera::METHOD_PIVOT_SHEAR;
    cam->from = DVector3(t[0], t[1], t[2]);
    cam->pitch = t[3];
    cam->yaw = t[4];
    cam->roll = t[5];
    cam->fov = 50;
  }
  // The last component is 0, so this is a direction and not a position. OpenGL transforms it by
  // the modelview matrix current at this call.
  const GLfloat light[4] = {-1, 1, 1, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  glViewport(cam->viewportX, cam->viewportY, cam->viewportWidth, cam->viewportHeight);
  scene->Render();
  // Set again so that the lines below land in the same rectangle as the scene, whatever viewport
  // Render left behind.
  glViewport(e.view.x, ShellHeight() - e.view.y - e.view.height, e.view.width, e.view.height);
  // The mode's lines in the view.
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_CULL_FACE);
  // These draw with the matrices in place after Render, so their world coordinates line up with
  // the track. Lighting, texture and culling are off so that lines keep their plain colours.
  switch (e.mode) {
    case 0: track->Paint(); break;
    case 1: TrackCamModePaint3D(flags); break;
    case 2: KeyframeModePaint3D(); break;
    case 3: PropsModePaint3D(); break;
    case 4: SplineModePaint3D(); break;
    case 5: AudioModePaint3D(); break;
    default: AnimPaint(); break;
  }
  // The pick line: white and yellow posts, pale yellow between them.
  const DVector3 s = e.pickStart, d = e.pickEnd;
  glBegin(GL_LINES);
  glColor3f(1, 1, 1);
  glVertex3f(s.x, s.y, s.z);
  glVertex3f(s.x, s.y + 1, s.z);
  glColor3f(1, 1, 0);
  glVertex3f(d.x, d.y, d.z);
  glVertex3f(d.x, d.y + 1, d.z);
  glColor3f(1, 1, 0.5f);
  glVertex3f(s.x, s.y + 1, s.z);
  glVertex3f(d.x, d.y + 1, d.z);
  glEnd();
  // Both matrices are saved so that the overlay's switch to 2D does not outlast this function. The
  // pops at the end run even when the overlay is skipped, so the stacks stay balanced.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  if (e.fps) e.fps->AddFrame();
  const int mods = e.app ? e.app->GetKeyModifiers() : 0;
  // Holding Shift and Ctrl together hides all the text, including the mode's own lines.
  if (!((mods & QKEY_SHIFT) && (mods & QKEY_CTRL))) {
    BeginOverlay();
    char line[200];
    const float* t = e.camera->transform;
    std::snprintf(line, sizeof line, "FPS: %.2f", e.fps ? static_cast<double>(e.fps->GetFPS()) : 0.0);
    OverlayLine(line);
    std::snprintf(line, sizeof line, "Camera pos: %.2f %.2f %.2f", static_cast<double>(t[0]),
                  static_cast<double>(t[1]), static_cast<double>(t[2]));
    OverlayLine(line);
    std::snprintf(line, sizeof line, "Camera angle: pitch %.2f yaw %.2f roll %.2f",
                  static_cast<double>(t[3]), static_cast<double>(t[4]), static_cast<double>(t[5]));
    OverlayLine(line);
    std::snprintf(line, sizeof line, "Camera FOV: %.1f", static_cast<double>(e.camera->fov));
    OverlayLine(line);
    std::snprintf(line, sizeof line, "Camera mode: %s", e.camera->GetModeName());
    OverlayLine(line);
    const DVector3 delta = d - s;
    std::snprintf(line, sizeof line, "Pick line: (%.2f, %.2f, %.2f) - delta (%.2f, %.2f, %.2f)",
                  static_cast<double>(s.x), static_cast<double>(s.y), static_cast<double>(s.z),
                  static_cast<double>(delta.x), static_cast<double>(delta.y),
                  static_cast<double>(delta.z));
    OverlayLine(line);
    OverlayLine("");
    switch (e.mode) {
      case 0: GridModePaint2D(); break;
      case 1: TrackCamModePaint2D(); break;
      case 2: KeyframeModePaint2D(); break;
      case 3: PropsModePaint2D(); break;
      case 4: SplineModePaint2D(); break;
      case 5: AudioModePaint2D(); break;
      default: AnimStatusLines(); break;
    }
  }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void RenderFrame() {
  PEditor& e = Editor();
  RTrackVRML* track = EditorTrack();
  QShell* shell = Shell();
  // Without a track the window is filled with red and swapped at once; neither the shell nor the
  // windows are painted.
  if (!track) {
    glClearColor(1, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (shell && shell->GetXWindow()) shell->GetXWindow()->Swap();
    return;
  }
  const float visibility = e.settings ? e.settings->GetFloat("gfx.visibility", 300) : 300;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (e.fog) {
    const GLfloat colour[4] = {0.4f, 0.4f, 0.5f, 1.0f};
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, colour);
    glFogf(GL_FOG_DENSITY, 0.01f);
    // Linear fog is complete at this distance, the same one used as the scene's far plane, so
    // geometry fades out before it is clipped. The density has no effect in linear mode.
    glFogf(GL_FOG_END, visibility);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
  } else {
    glDisable(GL_FOG);
  }
  const float* sky = track->GetSky();
  glClearColor(sky[0], sky[1], sky[2], sky[3]);
  // The sky colour is known only now, so colour and depth are cleared again with it. The stencil
  // buffer is cleared only by the first call.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (shell) shell->Paint(0);
  SetPerspective(ShellWidth(), ShellHeight(), e.camera->fov);
  PaintScene(e.previewing ? 2 : 0);
  if (shell && shell->GetCanvas()) shell->GetCanvas()->Set2D();
  // The windows are painted flat on top of the scene. These states are remembered so that only
  // those that were on are switched back on afterwards.
  const GLboolean lighting = glIsEnabled(GL_LIGHTING), texture = glIsEnabled(GL_TEXTURE_2D),
                  depth = glIsEnabled(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  if (e.app && e.app->GetWindowManager()) e.app->GetWindowManager()->PaintWindows();
  if (lighting) glEnable(GL_LIGHTING);
  if (texture) glEnable(GL_TEXTURE_2D);
  if (depth) glEnable(GL_DEPTH_TEST);
  if (shell && shell->GetXWindow()) shell->GetXWindow()->Swap();
}

void idleFunc() {
  PEditor& e = Editor();
  // Gives up 10 ms per round so that the idle loop does not take a whole processor.
  QSleep(10);
  RenderFrame();
  glFlush();
  RTrackVRML* track = EditorTrack();
  // Without a track the camera, the search and the sound all stand still; only the red frame is
  // drawn.
  if (!track) return;
  SplineSearchStep();
  // Steps after the frame was drawn, so a movement shows in the next frame. The listener below
  // already uses the new position.
  e.camera->Step();
  const float* t = e.camera->transform;
  const DVector3 listener(t[0], t[1], t[2]);
  track->UpdateTrackAudio(listener);
  // The sounds are heard at the camera; the roll-off comes from the simulator's main ini.
  if (RAudio* audio = e.manager ? e.manager->GetAudio() : nullptr) {
    const QInfo* ini = e.manager->GetMainIni();
    audio->Set3DSettings(1, 1, ini ? ini->GetFloat("audio.rolloff_factor", 0) : 0.0f);
    audio->SetListener(listener, DVector3(0, 0, 0), DVector3(0, 0, 1), DVector3(0, 1, 0));
    audio->Update();
  }
}

// The mode and camera are written into the settings first, while both still exist; the settings
// object itself is deleted only after the manager is gone.
void exitFunc() {
  PEditor& e = Editor();
  qdbg("exitFunc()\n");
  if (e.settings) {
    e.settings->SetInt("settings.mode", e.mode);
    char text[200];
    const float* t = e.camera ? e.camera->transform : nullptr;
    if (t) {
      // The same seven values in the same order that InitEditor reads back; change both together.
      std::snprintf(text, sizeof text, "%f %f %f %f %f %f %f", static_cast<double>(t[0]),
                    static_cast<double>(t[1]), static_cast<double>(t[2]), static_cast<double>(t[3]),
                    static_cast<double>(t[4]), static_cast<double>(t[5]),
                    static_cast<double>(e.camera->fov));
      e.settings->SetString("settings.transform", text);
    }
  }
  e.defaultCar.reset();
  AnimDestroyGUI();
  for (auto& b : e.tools)
    b.reset();
  for (auto& b : e.modeButtons)
    b.reset();
  for (auto& r : e.radios)
    r.reset();
  e.objectMode.reset();
  // Has to run before the manager is released, because the world holding the volume list is
  // reached through it.
  DropShadowVolumes();
  ManagerOwner().reset();
  // EditorTrack() and the other users test this pointer, so clearing it makes them see no track
  // instead of a freed manager.
  e.manager = nullptr;
  // Deleting the tree writes pelvo.ini when it changed.
  delete e.settings;
  e.settings = nullptr;
  e.titleBar.reset();
  e.operations.reset();
  e.fps.reset();
  e.font.reset();
  qdbg("exitFunc() RET\n");
}
