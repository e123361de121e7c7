/*
 * Runs the controls setup screen as an event loop of its own, which returns when the user saves or
 * cancels. Opening it scans the joysticks, brings the controls file into line with them and builds
 * a controller engine from that file; the rows then show and change the engine's controls
 * directly. A row is bound by a second, nested loop that watches keys, mouse buttons and joystick
 * movement until something is activated. Bindings made on the rows reach the file when the engine
 * is saved, whereas autodetection and the mouse preset rewrite the file at once and rebuild the
 * engine from it. Nearly all functions share the one static screen state.
 */
#include "apps/tovik/tvcontrols.h"

#include <GL/gl.h>
#include <strings.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "apps/tovik/rbutton.h"
#include "apps/tovik/rcheck.h"
#include "apps/tovik/rprop.h"
#include "apps/tovik/tvevents.h"
#include "apps/tovik/tvmenu.h"
#include "apps/tovik/tvselect.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qwindowmanager.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qdirectory.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsafefile.h"
#include "naxo/core/qsystem.h"
#include "platform/joystick/jsdevice.h"
#include "sim/controls/qdxjoy.h"
#include "sim/controls/rcontrol.h"
#include "sim/controls/rcontrolhost.h"
#include "sim/controls/rcontroller.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/controls/rjoystickcontroller.h"
#include "sim/race/tv.h"

namespace {

constexpr const char* kControlsName = "default.ini";
constexpr const char* kControlsPath = "data/controls/default.ini";
constexpr const char* kPresetFolder = "data/controls/presets";
constexpr const char* kChooseText = "Please click on a function to (re)define.";
constexpr int kMaxJoysticks = 10;
constexpr int kControls = RControllerEngine::kControls;
// A preset is a controls file; anything larger is not one.
constexpr int kMaxPresetBytes = 1 << 20;

enum { KEY_ENTER = 13, KEY_ESC = 27, KEY_F5 = 116, KEY_SELECT = 300 };
// Positions in the row of low buttons. The caption table in SetMode follows the same order, with
// its null entry at LOW_MODE, so the two must change together.
enum { LOW_AUTODETECT = 0, LOW_MODE, LOW_MOUSE, LOW_TRACKIR, LOW_SAVE, LOW_CANCEL };
enum { POV_YAW = 24, POV_PITCH = 25 };

struct FunctionRow {
  const char* caption;
  int control;  // the engine's control number
  bool analog;  // analog by default
};
// The table's order is the order on the screen, and simple mode shows just the first
// TV_CONTROL_SIMPLE_ROWS entries. A row's index is not its control number: row 0, "Accelerate", is
// control 2.
const FunctionRow kRows[TV_CONTROL_ROWS] = {
    {"Accelerate", 2, true},    {"Brake", 3, true},
    {"Steer left", 0, true},    {"Steer right", 1, true},
    {"Clutch", 6, true},        {"Shift Up", 4, false},
    {"Shift Down", 5, false},   {"Handbrakes", 7, true},
    {"Starter", 8, false},      {"Limiter", 23, false},
    {"Lights", 26, false},      {"Change cam", 21, false},
    {"POV Yaw", POV_YAW, true}, {"POV Pitch", POV_PITCH, true},
    {"Shift rev", 10, false},   {"Shift 1", 11, false},
    {"Shift 2", 12, false},     {"Shift 3", 13, false},
    {"Shift 4", 14, false},     {"Shift 5", 15, false},
    {"Shift 6", 16, false},     {"Shift 7", 17, false},
    {"Shift 8", 18, false},     {"Shift 9", 19, false}};

// One poll of a device: 8 axes, 4 hats, 32 buttons.
struct Snapshot {
  static constexpr int kAxes = 8, kHats = 4, kButtons = 32;
  // One flat array holds everything: axes at 0 to 7, hats at 8 to 11 and buttons from 12 on, so
  // Button(2) reads v[14]. A whole poll can thus be copied by plain assignment.
  static constexpr size_t kHatBase = kAxes, kButtonBase = kAxes + kHats;
  std::array<int, kAxes + kHats + kButtons> v{};
  int& Axis(int i) { return v[static_cast<size_t>(i)]; }
  int Button(int i) const { return v[kButtonBase + static_cast<size_t>(i)]; }
  void Read(const QDXJoy* joy) {
    for (int i = 0; i < kAxes; i++)
      v[static_cast<size_t>(i)] = joy->GetAxis(i);
    for (int i = 0; i < kHats; i++)
      v[kHatBase + static_cast<size_t>(i)] = joy->GetPOV(i);
    for (int i = 0; i < kButtons; i++)
      v[kButtonBase + static_cast<size_t>(i)] = joy->GetButton(i);
  }
};

struct Joystick {
  QDXJoy* device = nullptr;           // the engine controller's
  RController* controller = nullptr;  // the engine's, which the device belongs to
  std::string name;
  // The field previous is an older poll that LiveReadout renews about once a second. The last
  // three matter during a definition: DefineControl sets them to the current poll, then Detect
  // widens minimum and maximum while baseline stays as it was.
  Snapshot current, previous, minimum, maximum, baseline;
};

// A stopwatch on the menus' clock, so that a test can set the time.
struct Stopwatch {
  bool running = false;
  int start = 0;
  void Restart() {
    running = true;
    start = tvMenuNow();
  }
  // A stopwatch that was not started reads 0, so a test for more than a second cannot succeed
  // before the first Restart.
  int Elapsed() const { return running ? tvMenuNow() - start : 0; }
};

// The screen's texts, made on the first visit and freed when the program ends.
struct Texts {
  qstring status;
  qstring prompt;
};
std::unique_ptr<Texts> texts;

struct RowWidgets {
  std::unique_ptr<RButton> function;
  std::unique_ptr<RCheck> analog;
  std::unique_ptr<RProp> rise, fall, linearity, check;
};

// The race's services as far as the menus have them.
class MenuControlHost : public RControlHost {
 public:
  void Print(const char* text) override { qdbg("%s", text); }
  QInfo* GetMainIni() const override { return tvGetMenuIni(); }
  const char* FindFile(const char* name, const char* folder) const override {
    return tvFindFile(name, folder);
  }
  bool IsKeyDown(int code) const override { return tvIsKeyDown(code); }
  // Without an application or shell the size falls back to 800 by 600, so the engine gets a usable
  // number in either case.
  int GetScreenWidth() const override {
    const QApp* app = QCurrentApp();
    return app && app->GetShell() ? app->GetShell()->GetWidth() : 800;
  }
  int GetScreenHeight() const override {
    const QApp* app = QCurrentApp();
    return app && app->GetShell() ? app->GetShell()->GetHeight() : 600;
  }
};

// There is a single instance, and tvSetupControls refuses to start while open is set. The device
// and controller pointers held here are borrowed from the engine and end with it.
struct Screen {
  bool open = false;
  int mode = 0;
  int rowCount = TV_CONTROL_SIMPLE_ROWS;
  bool defining = false;
  std::array<RowWidgets, TV_CONTROL_ROWS> rows;
  MenuControlHost host;
  std::unique_ptr<RControllerEngine> engine;
  // The spare controls belong to the screen alone; the engine's slots only point at them, and
  // the engine is always let go first.
  std::array<std::unique_ptr<RControl>, kControls> spares;
  std::vector<Joystick> joysticks;
  int scanned = 0;  // joysticks the last scan opened
  RController* keyboard = nullptr;
  RController* mouse = nullptr;
  Stopwatch readoutTimer, stillTimer;
  // The focused button that the Enter ending a definition also pressed: its click must not
  // start the next definition at once.
  const QWindow* swallowClick = nullptr;
  std::vector<std::string> readout;
};
Screen screen;

void FreeTexts() {
  texts.reset();
}

void Log(const char* text) {
  qdbg("%s", text);
}

void SetStatus(const char* text) {
  // The texts do not exist before the first visit or after the cleanup at program end, so their
  // users test the pointer first.
  if (texts) texts->status = text;
}

void FocusFirst() {
  if (QApp* app = QCurrentApp())
    if (QWindowManager* wm = app->GetWindowManager()) wm->FocusFirst();
}

// Maps a screen row to the engine's control. The result is null for a row out of range, when there
// is no engine, or when the engine has nothing in that slot; ControllersOpen fills empty slots
// with spares so that an unbound row can still be defined.
RControl* RowControl(int row) {
  if (row < 0 || row >= TV_CONTROL_ROWS || !screen.engine) return nullptr;
  return screen.engine->GetControl(kRows[row].control);
}

QShell* Shell() {
  QApp* app = QCurrentApp();
  return app ? app->GetShell() : nullptr;
}

QRect Scaled(int x, int y, int w, int h) {
  const QRect v(x, y, w, h);
  QRect r;
  tvScaleRect(&v, &r);
  return r;
}

// Reading a whole small file; false when it cannot be read or is too large.
bool ReadText(const char* path, std::string* out) {
  const int size = QFileSize(path);
  // The size is checked before memory is taken for it. An empty file counts as read and gives an
  // empty text without a call to QReadFile.
  if (size < 0 || size > kMaxPresetBytes) return false;
  out->assign(static_cast<size_t>(size), '\0');
  return size == 0 || QReadFile(path, out->data(), size);
}

bool WriteText(const char* path, const std::string& text) {
  QSafeFile file(path);
  // The chain stops at the first failure, so a write that did not succeed is not committed.
  return file.IsOpen() && file.Write(text.data(), text.size()) && file.Commit();
}

// --- The force-feedback keys of the scan -------------------------------------------------------

struct FFKey {
  const char* name;
  int value;
};
// Defaults that WriteJoystickPart gives a joystick group where a key is absent or the group
// belonged to another device.
const FFKey kFFKeys[] = {{"kerb_magnitude_factor", 1},
                         {"kerb_period_factor", 1},
                         {"max_torque", 20},
                         {"max_force", 10000},
                         {"deadzone", 0},
                         {"latency", 0},
                         {"friction", 1000},
                         {"inertia", 0}};

// The joystick part of the controls file for the opened devices. Force-feedback values the
// file already holds for the same device are the user's tuning and stay; a group that was
// written for another device gets the defaults.
void WriteJoystickPart(QInfo* info, const std::vector<std::unique_ptr<QDXJoy>>& scanned) {
  char k[128];
  info->SetString("global.name", "Tovik controls - defined ingame by menu");
  info->SetInt("controllers.mouse.enable", 1);
  info->SetInt("controllers.keyboard.enable", 1);
  const int count = static_cast<int>(scanned.size());
  for (int n = 0; n < count; n++) {
    const QDXJoy* joy = scanned[static_cast<size_t>(n)].get();
    // The calls share one buffer, so a returned path holds only until the next call and two of
    // them cannot be used in one argument list. For n = 1, key("name") gives
    // "controllers.joystick1.name".
    auto key = [&](const char* what) {
      snprintf(k, sizeof(k), "controllers.joystick%d.%s", n, what);
      return k;
    };
    char stored[256];
    const bool named = info->GetString(key("name"), stored, "");
    // A group without a stored name counts as this device's own, so the values it has are kept and
    // just the absent ones are filled in. The device's name is cleaned of control characters
    // before the comparison.
    const bool sameDevice = !named || tvCleanDeviceName(joy->GetName()) == stored;
    info->SetInt(key("enable"), 1);
    info->SetInt(key("index"), n);
    // A device without force feedback has it switched off whatever the file says. For one that has
    // it, a 0 already stored for the same device is kept, so a user's choice to turn it off
    // survives the next scan.
    if (!joy->HasForceFeedback())
      info->SetInt(key("force_feedback"), 0);
    else if (!sameDevice || !info->PathExists(key("force_feedback")))
      info->SetInt(key("force_feedback"), 1);
    for (const FFKey& f : kFFKeys)
      if (!sameDevice || !info->PathExists(key(f.name))) info->SetInt(key(f.name), f.value);
  }
  // Groups numbered past the devices found are removed. With two joysticks open, joystick2 to
  // joystick9 go, and their bindings with them.
  for (int n = count; n < kMaxJoysticks; n++) {
    snprintf(k, sizeof(k), "controllers.joystick%d", n);
    if (info->FindNode(k)) info->Delete(k);
  }
}

// The first opened device with a preset is copied over the controls file, its "joystick0"
// renamed to the device's own number.
void CopyPreset(const std::vector<std::unique_ptr<QDXJoy>>& scanned) {
  for (size_t n = 0; n < scanned.size(); n++) {
    const std::string path = tvFindControlsPreset(scanned[n]->GetName(), kPresetFolder);
    if (path.empty()) continue;
    std::string text;
    if (!ReadText(path.c_str(), &text)) {
      qwarn("ControllersOpen(); can't read preset (%s)", path.c_str());
      // An unreadable preset does not end the search; the next device gets its turn.
      continue;
    }
    // Presets are written for joystick0, so device 0 needs no change. For device 2,
    // "joystick0.name" becomes "joystick2.name", and the search goes on behind the replaced text.
    // Numbers stay below kMaxJoysticks, so the new name is as long as the old one.
    if (n > 0) {
      const std::string own = "joystick" + std::to_string(n);
      for (size_t at = text.find("joystick0"); at != std::string::npos;
           at = text.find("joystick0", at + own.size()))
        text.replace(at, 9, own);
    }
    qlog("Controls: preset '%s' for joystick %d", path.c_str(), static_cast<int>(n));
    // This replaces the whole file, including what WriteJoystickPart has just put there. The
    // function ends here even if the write fails, so no second device's preset is tried.
    if (!WriteText(kControlsPath, text))
      qwarn("ControllersOpen(); can't write the controls file (%s)", kControlsPath);
    return;
  }
}

// --- Engine life ------------------------------------------------------------------------------

void DropEngine() {
  // The joystick list and the two controller pointers refer to objects of the engine, so they are
  // cleared before it. The spares come last because the engine's slots may still point at them.
  // Calling this with no engine does no harm, as the resets then find nothing.
  screen.joysticks.clear();
  screen.keyboard = screen.mouse = nullptr;
  screen.engine.reset();
  for (auto& s : screen.spares)
    s.reset();
}

void BuildEngine() {
  screen.engine = std::make_unique<RControllerEngine>(&screen.host);
  screen.engine->LoadControllers(kControlsName);
  screen.engine->Connect();
}

void ControllersOpen(bool autodetect) {
  Log("ControllersOpen(); close CE\n");
  // The old engine and its controllers go before the scan opens the same devices again.
  DropEngine();
  std::vector<std::unique_ptr<QDXJoy>> scanned;
  char line[64];
  for (int n = 0; n < kMaxJoysticks; n++) {
    snprintf(line, sizeof(line), "Scan joy %d\n", n);
    Log(line);
    auto joy = std::make_unique<QDXJoy>(n);
    // Past the attached devices there is nothing to open (and nothing to warn about).
    if (n >= JsDevice::CountAttached() || !joy->Open()) {
      snprintf(line, sizeof(line), "** Joy %d does not open\n", n);
      Log(line);
      break;
    }
    Log("  joystick OK\n");
    scanned.push_back(std::move(joy));
  }
  screen.scanned = static_cast<int>(scanned.size());
  snprintf(line, sizeof(line), "%d joysticks found\n", screen.scanned);
  Log(line);
  {
    // The block ends the life of info before the file is replaced by a preset or read by the new
    // engine; a copy still held in memory would otherwise outlive the contents it was read from.
    QInfo info(kControlsPath, QInfo::QUIET);
    WriteJoystickPart(&info, scanned);
    if (!info.Write())
      qwarn("ControllersOpen(); can't write the controls file (%s)", kControlsPath);
  }
  if (autodetect) CopyPreset(scanned);
  // The scan's own device objects are given up before the engine opens joysticks for itself. From
  // here on, just the engine's devices are used.
  scanned.clear();
  BuildEngine();
  RControllerEngine* e = screen.engine.get();
  for (int i = 0; i < kControls; i++) {
    // A spare is made for each control number but put in only where the engine has no control.
    // Rows without a binding thereby get an object that Detect can fill.
    screen.spares[static_cast<size_t>(i)] = std::make_unique<RControl>();
    if (!e->GetControl(i)) e->SetControl(i, screen.spares[static_cast<size_t>(i)].get());
  }
  for (int i = 0; i < e->GetControllerCount(); i++) {
    RController* c = e->GetController(i);
    const char* type = c->GetTypeName();
    // The first controller of each kind is kept. Detect and TrackIR hand these pointers to the
    // controls they bind.
    if (!screen.mouse && strcmp(type, "mouse") == 0) screen.mouse = c;
    if (!screen.keyboard && strcmp(type, "keyboard") == 0) screen.keyboard = c;
    if (strcmp(type, "joystick") != 0 || static_cast<int>(screen.joysticks.size()) >= kMaxJoysticks)
      continue;
    auto* jc = static_cast<RJoystickController*>(c);
    // A joystick that did not connect has no device to read.
    if (!jc->GetDevice() || !jc->GetDevice()->IsOpen()) continue;
    Joystick j;
    j.device = jc->GetDevice();
    j.controller = c;
    j.name = tvCleanDeviceName(j.device->GetName());
    j.current.Read(j.device);
    // Starting with equal polls keeps a button that is already down from looking like a new press.
    j.previous = j.current;
    screen.joysticks.push_back(j);
  }
}

// A new engine from the controls file, without spares or a device list.
void ReloadControllers() {
  // Afterwards the joystick list is empty and the keyboard and mouse pointers are null, so nothing
  // can be detected. A caller that goes on with the screen has to follow up with ControllersOpen,
  // as Click does.
  DropEngine();
  BuildEngine();
}

void RemoveControls(const char* who) {
  if (QFileExists(kControlsPath) && !QRemoveFile(kControlsPath))
    qwarn("%s: failed to remove file (%s)", who, kControlsPath);
}

// Deletes the file, lets ControllersOpen write a fresh one with nothing but the default joystick
// part, and reads that back. Old bindings and force-feedback values are lost.
void ResetControlSet() {
  RemoveControls("ResetControlSet");
  ControllersOpen(false);
  ReloadControllers();
}

// Starts from an emptied set and adds the mouse bindings to the file alone. The engine built
// during the reset has not read them, so Click calls ControllersOpen afterwards.
void WriteMousePreset() {
  ResetControlSet();
  // Opened after the reset on purpose: an earlier copy would write the old contents back.
  QInfo info(kControlsPath, QInfo::QUIET);
  info.SetString("global.name", "Tovik controls - mouse preset");
  info.SetInt("controllers.mouse.enable", 1);
  info.SetInt("controllers.keyboard.enable", 1);
  // Two controls share one mouse axis by taking opposite halves of it: steering left runs from 0
  // to -1000 on x and steering right from 0 to 1000. A null linearity leaves that key out of the
  // file.
  struct Axis {
    const char* control;
    const char* axis;
    int max;
    const char* linearity;
  } const axes[] = {{"steerleft", "x", -1000, "0.4"},
                    {"steerright", "x", 1000, "0.4"},
                    {"throttle", "y", -1000, nullptr},
                    {"brakes", "y", 1000, nullptr}};
  char k[128];
  for (const Axis& a : axes) {
    snprintf(k, sizeof(k), "controllers.mouse.%s.axis", a.control);
    info.SetString(k, a.axis);
    snprintf(k, sizeof(k), "controllers.mouse.%s.min", a.control);
    info.SetInt(k, 0);
    snprintf(k, sizeof(k), "controllers.mouse.%s.max", a.control);
    info.SetInt(k, a.max);
    if (!a.linearity) continue;
    snprintf(k, sizeof(k), "controllers.mouse.%s.linearity", a.control);
    info.SetString(k, a.linearity);
  }
  // Buttons count from 0 in the file and from 1 on the screen, so shiftup's button 0 is shown as
  // "Mouse/B1".
  info.SetInt("controllers.mouse.shiftup.button", 0);
  info.SetInt("controllers.mouse.shiftdown.button", 2);
  info.SetInt("controllers.mouse.clutch.button", 1);
  info.SetString("controllers.keyboard.starter.key", "s");
  info.SetString("controllers.keyboard.lights.key", "l");
  info.SetString("controllers.keyboard.change_camera.key", "c");
  if (!info.Write())
    qwarn("tvWriteMousePreset(); can't write the controls file (%s)", kControlsPath);
}

void Paint();

// Shows its message, then looks for a preset that suits an attached joystick, and falls back to
// the mouse if no joystick opens. The picture is drawn by hand before the scan because the
// screen's loop does not run meanwhile.
void AutoDetectControllers() {
  screen.defining = true;
  if (texts) texts->prompt = "Autodetecting controllers...";
  screen.joysticks.clear();
  Paint();
  tvMenuSwap();
  // With the file gone, no earlier tuning is found by WriteJoystickPart and the scan starts from
  // defaults.
  RemoveControls("AutoDetectControllers");
  ControllersOpen(true);
  // Taken now because WriteMousePreset scans again through ResetControlSet and would overwrite the
  // count.
  const int found = screen.scanned;
  ReloadControllers();
  if (found == 0) WriteMousePreset();
  screen.defining = false;
}

// --- Rows -------------------------------------------------------------------------------------

void RefreshRow(int row) {
  RowWidgets& w = screen.rows[static_cast<size_t>(row)];
  const RControl* c = RowControl(row);
  // The four widgets set below exist in advanced mode alone; in simple mode this leaves the row as
  // it is.
  if (screen.mode != 1 || !c || !w.analog) return;
  // A control counts as analog if it sits on an axis, or if a key or button is made to act like
  // one.
  const bool analog = c->IsMakeAnalog() || c->GetAxis() >= 0;
  w.analog->SetState(analog);
  w.analog->SetCaption(analog ? "Analog" : "Digital");
  // Sliders hold whole hundredths: a rise of 5.0 becomes 500 and a linearity of 0.4 becomes 40.
  // Rounding matters because a product such as 0.29 x 100 can come out just below the whole
  // number.
  w.rise->SetValue(static_cast<int>(std::lround(c->GetSensitivityRise() * 100.0f)));
  w.fall->SetValue(static_cast<int>(std::lround(c->GetSensitivityFall() * 100.0f)));
  w.linearity->SetValue(static_cast<int>(std::lround(c->GetLinearity() * 100.0f)));
}

void DestroyRows() {
  for (RowWidgets& w : screen.rows)
    w = RowWidgets();
}

// The rows' widgets and the controllers go before the window when the program ends in here.
void FreeScreen() {
  DestroyRows();
  DropEngine();
  screen.open = false;
}

std::unique_ptr<RProp> MakeSlider(QShell* shell, int x, int y, int w, int h, int knobPercent,
                                  int minimum, int maximum) {
  const QRect r = Scaled(x, y, w, h);
  auto p = std::make_unique<RProp>(shell, &r, QProp::HORIZONTAL);
  p->SetRange(minimum, maximum);
  p->SetProportion(knobPercent, 100);
  return p;
}

// Rebuilds the rows for simple (0) or advanced (1) mode. The low buttons must exist already, since
// their captions are set at the end; the mode button names the mode it leads to, not the present
// one.
void SetMode(int mode) {
  QShell* shell = Shell();
  if (!shell) return;
  screen.mode = mode;
  screen.rowCount = mode == 1 ? TV_CONTROL_ROWS : TV_CONTROL_SIMPLE_ROWS;
  DestroyRows();
  DTexFont* font = tvGetMenuTexFont(0);
  for (int j = 0; j < screen.rowCount; j++) {
    RowWidgets& w = screen.rows[static_cast<size_t>(j)];
    if (mode == 1) {
      // Paint works out the same row positions for its texts, 16 apart here and 35 apart in simple
      // mode, so a change of spacing has to be made in both places.
      const int y = 100 + j * 16;
      QRect r = Scaled(50, y, 100, 16);
      w.function = std::make_unique<RButton>(shell, &r, kRows[j].caption, font);
      r = Scaled(250, y + 2, 80, 11);
      w.analog = std::make_unique<RCheck>(shell, &r, "Analog", font);
      w.rise = MakeSlider(shell, 345, y + 4, 80, 11, 20, 20, 1000);
      w.fall = MakeSlider(shell, 435, y + 4, 80, 11, 20, 20, 1000);
      w.linearity = MakeSlider(shell, 525, y + 4, 80, 11, 20, 0, 100);
      w.check = MakeSlider(shell, 615, y + 4, 80, 11, 20, 0, 100);
    } else {
      const int y = 100 + j * 35;
      const QRect r = Scaled(50, y, 150, 30);
      w.function = std::make_unique<RButton>(shell, &r, kRows[j].caption, font);
      w.check = MakeSlider(shell, 300, y, 450, 30, 6, 0, 100);
    }
    RefreshRow(j);
  }
  tvDestroyLowListBox();
  static const char* const kCaptions[TV_LOW_BUTTONS] = {"Autodetect", nullptr,   "Mouse",
                                                        "TrackIR",    "OK/Save", "Cancel"};
  for (int i = 0; i < TV_LOW_BUTTONS; i++)
    if (RButton* b = tvGetLowButton(i))
      b->SetText(i == LOW_MODE ? (mode == 1 ? "Simple" : "Advanced") : kCaptions[i]);
}

// --- Painting ---------------------------------------------------------------------------------

std::string KeyText(int code) {
  // The named codes are those IsBindableKey accepts besides the letters. Another code can still
  // come from the controls file and is shown in hex: 116 gives "Key74".
  switch (code) {
    case 32:
      return "SPACE";
    case 37:
      return "Left";
    case 38:
      return "Up";
    case 39:
      return "Right";
    case 40:
      return "Down";
    default:
      break;
  }
  if (code >= 'A' && code <= 'Z') return std::string(1, static_cast<char>(code));
  char t[16];
  snprintf(t, sizeof(t), "Key%x", static_cast<unsigned>(code));
  return t;
}

std::string AssignmentText(const RControl* c) {
  const RController* owner = c ? c->GetController() : nullptr;
  if (!owner) return "-";
  if (strcmp(owner->GetTypeName(), "keyboard") == 0) return KeyText(c->GetKey());
  std::string out;
  if (strcmp(owner->GetTypeName(), "mouse") == 0) {
    out = "Mouse";
  } else {
    // The position is the fallback for a controller without a device index. With mouse and
    // keyboard at 0 and 1, the joystick at position 2 becomes "Joy1".
    int position = -1;
    for (int i = 0; i < screen.engine->GetControllerCount(); i++)
      if (screen.engine->GetController(i) == owner) position = i;
    // Numbered from 1 by the device (its place after mouse and keyboard in the usual order),
    // so that a file listing its groups in another order shows the same numbers.
    const int number = owner->GetDeviceIndex() >= 0 ? owner->GetDeviceIndex() + 1 : position - 1;
    char t[16];
    if (position < 0)
      snprintf(t, sizeof(t), "Joy?");
    else
      snprintf(t, sizeof(t), "Joy%d", number);
    out = t;
  }
  static const char* const kAxisText[RControl::kAxes] = {"X",  "Y",  "Z",  "RX",
                                                         "RY", "RZ", "S0", "S1"};
  // The axis wins over a button if both are set. A range of 0 to 1000 adds "+", 0 to -1000 adds
  // "-", and -1000 to 1000 adds nothing.
  if (c->GetAxis() >= 0) {
    out += "/";
    out += kAxisText[c->GetAxis()];
    // A half axis shows its direction, a full axis neither.
    if (c->GetMin() >= 0 && c->GetMax() >= 0)
      out += "+";
    else if (c->GetMin() <= 0 && c->GetMax() < 1)
      out += "-";
  } else if (c->GetButton() >= 0) {
    char t[16];
    snprintf(t, sizeof(t), "/B%d", c->GetButton() + 1);
    out += t;
  } else {
    return "<none>";
  }
  return out;
}

// The first line is the count, then comes one line for each joystick, and the status stands last.
// The list is rebuilt at each Paint.
void MakeReadout() {
  screen.readout.clear();
  char line[512];
  snprintf(line, sizeof(line), "Controllers found: %d", static_cast<int>(screen.joysticks.size()));
  screen.readout.emplace_back(line);
  for (Joystick& j : screen.joysticks) {
    Snapshot& s = j.current;
    snprintf(line, sizeof(line), "%s: X %d, Y %d, Z %d, RX %d, RY %d, RZ %d, S0 %d, S1 %d, B ",
             j.name.c_str(), s.Axis(0), s.Axis(1), s.Axis(2), s.Axis(3), s.Axis(4), s.Axis(5),
             s.Axis(6), s.Axis(7));
    std::string text = line;
    bool any = false;
    for (int b = 0; b < Snapshot::kButtons; b++) {
      if (!s.Button(b)) continue;
      if (any) text += ", ";
      text += std::to_string(b + 1);
      any = true;
    }
    if (!any) text += "-";
    screen.readout.push_back(text);
  }
  screen.readout.emplace_back(texts ? texts->status.cstr() : "");
}

void Paint() {
  tvPaintMenuScreen(0);
  tvPaintMenuLogo();
  tvPaintWidgets();
  const bool advanced = screen.mode == 1;
  tvPaintMenuText(0, "Function", 50, 500);
  if (advanced) {
    static const struct {
      const char* text;
      int x;
    } kHeads[] = {{"Asgn'd to", 160},  {"Analog?", 250},   {"Rise sens.", 345},
                  {"Fall sens.", 435}, {"Linearity", 525}, {"Check", 615}};
    for (const auto& h : kHeads)
      tvPaintMenuText(0, h.text, h.x, 500);
  } else {
    tvPaintMenuText(0, "Asgn'd to", 210, 500);
    tvPaintMenuText(0, "Check (live readout)", 300, 500);
  }
  if (screen.engine) {
    for (int j = 0; j < screen.rowCount; j++) {
      const int y = 100 + j * (advanced ? 16 : 35);
      // Text heights run from the bottom and widget positions from the top, hence the subtraction.
      // In simple mode row 0 has its button at 100 and its text at 584 - 108 = 476, below the
      // headings at 500.
      tvPaintMenuText(0, AssignmentText(RowControl(j)).c_str(), 50 + (advanced ? 110 : 160),
                      584 - (y + (advanced ? 2 : 8)));
    }
  }
  MakeReadout();
  int y = 117;
  for (const std::string& line : screen.readout) {
    tvPaintMenuText(0, line.c_str(), 50, y);
    y -= 18;
  }
  tvPaintMenuLogo();
  QShell* shell = Shell();
  // Drawn last so that it darkens the finished screen: black at 204 of 255, or 80 percent.
  // Blending is set back before the prompt is written on top.
  if (screen.defining && shell) {
    QCanvas* cv = shell->GetCanvas();
    cv->Select();
    cv->Set2D();
    cv->SetBlendMode(1);
    cv->SetColor(0, 0, 0, 204);
    cv->Rectfill(0, 0, shell->GetWidth(), shell->GetHeight());
    cv->SetBlendMode(0);
    const char* prompt = texts ? texts->prompt.cstr() : "";
    // The first letter tells the two prompts apart: "Autodetecting..." is short and starts at 250,
    // the longer "Press..." at 100. Rewording either prompt can move it.
    tvPaintMenuText(1, prompt, prompt[0] == 'A' ? 250 : 100, 260);
  }
}

// --- Live readout and detection ---------------------------------------------------------------

void LiveReadout() {
  if (!screen.readoutTimer.running) screen.readoutTimer.Restart();
  const bool age = screen.readoutTimer.Elapsed() > 1000;
  for (Joystick& j : screen.joysticks) {
    // Copied before the new poll, so previous holds the state of an earlier frame. Because it is
    // renewed about once a second and not each frame, a button just pressed goes on counting as
    // new for a while, which gives Detect time to see it.
    if (age) j.previous = j.current;
    j.device->Poll();
    j.current.Read(j.device);
  }
  if (age) screen.readoutTimer.Restart();
  if (!screen.engine) return;
  // The engine works out the controls' values here; the check sliders then show them in percent,
  // so 0.5 gives 50.
  screen.engine->Update(true);
  for (int r = 0; r < screen.rowCount; r++) {
    RProp* check = screen.rows[static_cast<size_t>(r)].check.get();
    const RControl* c = RowControl(r);
    if (check && c) check->SetValue(static_cast<int>(c->GetValue() * 100.0f));
  }
}

// Rounds the end of a measured range to -1000, 0 or 1000, since real devices seldom reach exact
// ends: 40 becomes 0 and -980 becomes -1000.
int Snap(int v) {
  if (v > -500 && v < 500) return 0;
  return v < 0 ? -1000 : 1000;
}

// Lets a key or button drive a function that is analog by default, such as steering, with gradual
// rise and fall in place of a jump. Rows that are digital by default are left alone.
void MakeDigitalAnalog(RControl* c, int row) {
  if (!kRows[row].analog) return;
  c->SetMakeAnalog(true);
  c->SetSensitivityRise(5.0f);
  c->SetSensitivityFall(10.0f);
}

bool IsBindableKey(int code) {
  return (code >= 'A' && code <= 'Z') || code == 32 || (code >= 37 && code <= 40);
}

// One detection step; true when the control got a new binding.
bool Detect(RControl* c, int row, const QEvent* e) {
  // Sources are tried in a fixed order: key, mouse button, joystick button, axis. Clear comes
  // first in each case so that nothing of the former binding, such as an axis, is left beside the
  // new one.
  if (e && e->type == QEVENT_KEY_PRESS && IsBindableKey(e->code & 0xffff) && screen.keyboard) {
    c->Clear();
    c->SetKey(e->code & 0xffff);
    c->SetController(screen.keyboard);
    MakeDigitalAnalog(c, row);
    return true;
  }
  // Mouse button events count from 1, while controls count from 0.
  if (e && e->type == QEVENT_BUTTON_PRESS && e->code >= 1 && screen.mouse) {
    c->Clear();
    c->SetButton(e->code - 1);
    c->SetController(screen.mouse);
    MakeDigitalAnalog(c, row);
    return true;
  }
  for (Joystick& j : screen.joysticks) {
    for (int b = 0; b < Snapshot::kButtons; b++) {
      // A press counts if the button is down now and was up in the older poll, so one held down
      // for long before the definition is passed over.
      if (!j.current.Button(b) || j.previous.Button(b)) continue;
      c->Clear();
      c->SetButton(b);
      c->SetController(j.controller);
      MakeDigitalAnalog(c, row);
      return true;
    }
  }
  bool moved = false;
  for (Joystick& j : screen.joysticks) {
    for (int a = 0; a < Snapshot::kAxes; a++) {
      const int v = j.current.Axis(a);
      if (v < j.minimum.Axis(a)) j.minimum.Axis(a) = v;
      if (v > j.maximum.Axis(a)) j.maximum.Axis(a) = v;
      const int d = v - j.baseline.Axis(a);
      // Measured from where the axis stood at the start, not from the last frame. The timer below
      // is therefore restarted for as long as an axis is more than 100 away from its start, and
      // the user has to release the control before the one-second wait can run out.
      if (d > 100 || d < -100) moved = true;
    }
  }
  if (moved || !screen.stillTimer.running) screen.stillTimer.Restart();
  if (screen.stillTimer.Elapsed() <= 1000) return false;
  for (Joystick& j : screen.joysticks) {
    // The axis with the widest travel wins, and a travel of 100 or less is taken as noise. The
    // first joystick in the list with such an axis is used, even if another one moved further.
    int best = -1, bestRange = 100;
    for (int a = 0; a < Snapshot::kAxes; a++) {
      const int range = j.maximum.Axis(a) - j.minimum.Axis(a);
      if (range > bestRange) {
        best = a;
        bestRange = range;
      }
    }
    if (best < 0) continue;
    // The resting value gives the direction. A pedal that rests at -1000 and was pushed to 1000
    // gets -1000 to 1000. A stick that rests at 0 and was pushed to -1000 is nearer its maximum,
    // so its range runs from 0 to -1000.
    const int rest = j.previous.Axis(best);
    const int lo = j.minimum.Axis(best), hi = j.maximum.Axis(best);
    const int toLo = rest > lo ? rest - lo : lo - rest;
    const int toHi = rest > hi ? rest - hi : hi - rest;
    // The end nearer the resting value is where the control starts; on a tie the maximum.
    const bool loNearer = toLo < toHi;
    c->Clear();
    c->SetAxis(best);
    c->SetController(j.controller);
    c->SetRange(Snap(loNearer ? lo : hi), Snap(loNearer ? hi : lo));
    c->NormalizeRange();
    return true;
  }
  return false;
}

void ResetChoosing() {
  SetStatus(kChooseText);
  FocusFirst();
}

// The setup loops stand in for the application's own, so they have to call its idle procedure
// themselves. The 10 ms sleep keeps a waiting screen from using a whole processor.
void RunIdle(QApp* app, bool idle) {
  if (!idle) return;
  if (QApp::IdleProc proc = app->GetIdleProc()) proc();
  QSleepMicro(10000);
}

// Detects and stores a new binding for a row; false when Esc ended it.
bool DefineControl(int row) {
  QApp* app = QCurrentApp();
  RControl* c = RowControl(row);
  if (!app || !c) return false;
  screen.defining = true;
  if (texts) texts->prompt = "Press the control of your choice or ESC to cancel.";
  SetStatus("Activate the control. For axes, full depress and release. ESC to cancel.");
  // Ranges are measured afresh for each definition, so movement made earlier cannot decide the
  // axis.
  for (Joystick& j : screen.joysticks)
    j.minimum = j.maximum = j.baseline = j.current;
  // The timer counts from the start of the definition.
  screen.stillTimer.Restart();
  QEvent last;
  bool haveLast = false;
  for (;;) {
    tvMenuIdle();
    LiveReadout();
    Paint();
    tvMenuSwap();
    if (Detect(c, row, haveLast ? &last : nullptr)) break;
    haveLast = false;
    bool idle = true;
    while (QEventPending()) {
      idle = false;
      app->ProcessEvent();
      const QEvent* e = app->GetCurrentEvent();
      const int key = e->type == QEVENT_KEY_PRESS ? (e->code & 0xffff) : -1;
      // Esc, Enter and KEY_SELECT all leave the old binding in place, though the latter two return
      // true. They are consumed here, so they do not also close or save the screen.
      if (key == KEY_ESC || key == KEY_ENTER || key == KEY_SELECT) {
        if (key == KEY_ENTER && app->GetWindowManager())
          screen.swallowClick = app->GetWindowManager()->GetFocus();
        ResetChoosing();
        screen.defining = false;
        return key != KEY_ESC;
      }
      // The last press of a key or button goes to the next step.
      if (e->type == QEVENT_KEY_PRESS || e->type == QEVENT_BUTTON_PRESS) {
        // Copied, because the pointer leads to the application's current event, which the next
        // ProcessEvent may change. If several presses arrive in one round, the last one is used.
        last = *e;
        haveLast = true;
      }
    }
    RunIdle(app, idle);
  }
  RefreshRow(row);
  ResetChoosing();
  screen.defining = false;
  return true;
}

// --- The screen's loop ------------------------------------------------------------------------

void TrackIR() {
  // The index serves twice: yaw gets mouse axis 0 and pitch gets axis 1, both over the full range.
  for (int i = 0; i < 2; i++) {
    RControl* c = screen.engine ? screen.engine->GetControl(i == 0 ? POV_YAW : POV_PITCH) : nullptr;
    if (!c) continue;
    c->Clear();
    c->SetController(screen.mouse);
    c->SetAxis(i);
    c->SetRange(-1000, 1000);
    c->NormalizeRange();
  }
  SetStatus("Support for trackIR device entered for POV Yaw and Pitch.");
}

bool Save() {
  SetStatus("Saving controller information...");
  Paint();
  tvMenuSwap();
  QInfo* ini = tvGetMenuIni();
  // The controls file is saved first, and the main ini is pointed at it only if that worked. A
  // failure here returns false, which keeps the screen open with its message; a failure to write
  // the main ini just gives a warning.
  if (!screen.engine || !screen.engine->SaveControllers(kControlsName)) {
    qwarn("tvSetupControls(); the controls could not be saved (%s)", kControlsPath);
    SetStatus("The controls could not be saved.");
    return false;
  }
  if (ini) {
    ini->SetString("ini.controls", kControlsName);
    if (!ini->Write()) qwarn("tvSetupControls(); can't write the main ini");
  }
  return true;
}

// What a click on the screen's widgets does; a key code for the loop, or -1.
int Click(const QEvent* e) {
  const QWindow* t = e->target;
  if (!t) return -1;
  // Autodetection leaves an engine without spares and an empty device list. The final
  // ControllersOpen restores both, so that the rows can be defined again; the mouse preset below
  // needs it for the same reason.
  if (t == tvGetLowButton(LOW_AUTODETECT)) {
    ReloadControllers();
    AutoDetectControllers();
    ControllersOpen(false);
    return -1;
  }
  if (t == tvGetLowButton(LOW_MODE)) return KEY_F5;
  if (t == tvGetLowButton(LOW_MOUSE)) {
    ReloadControllers();
    WriteMousePreset();
    ControllersOpen(false);
    return -1;
  }
  if (t == tvGetLowButton(LOW_TRACKIR)) {
    TrackIR();
    return -1;
  }
  if (t == tvGetLowButton(LOW_SAVE)) return KEY_ENTER;
  if (t == tvGetLowButton(LOW_CANCEL)) return KEY_ESC;
  for (int r = 0; r < screen.rowCount; r++) {
    RowWidgets& w = screen.rows[static_cast<size_t>(r)];
    RControl* c = RowControl(r);
    if (!c) continue;
    if (t == w.function.get()) {
      // Runs its own event loop and comes back when the definition has ended, so the current event
      // may be a different one by then.
      DefineControl(r);
    } else if (t == w.analog.get()) {
      c->SetMakeAnalog(!c->IsMakeAnalog());
      RefreshRow(r);
    } else if (t == w.rise.get() || t == w.fall.get()) {
      // Rise and fall belong to analog behaviour, so moving either slider switches it on. A slider
      // at 250 stands for 2.5.
      c->SetMakeAnalog(true);
      const float v = static_cast<float>(static_cast<const RProp*>(t)->GetValue()) * 0.01f;
      if (t == w.rise.get())
        c->SetSensitivityRise(v);
      else
        c->SetSensitivityFall(v);
      RefreshRow(r);
    } else if (t == w.linearity.get()) {
      c->SetLinearity(static_cast<float>(w.linearity->GetValue()) * 0.01f);
    } else {
      // The check slider ends up here: it is a readout, and a click on it changes nothing.
      continue;
    }
    return -1;
  }
  return -1;
}

bool Do() {
  QApp* app = QCurrentApp();
  for (;;) {
    tvMenuIdle();
    LiveReadout();
    Paint();
    tvMenuSwap();
    bool idle = true;
    while (QEventPending()) {
      idle = false;
      app->ProcessEvent();
      const QEvent* e = app->GetCurrentEvent();
      int key = e->type == QEVENT_KEY_PRESS ? (e->code & 0xffff) : -1;
      // The stored window is just compared, not used. One matching click is dropped, and the mark
      // is cleared with it.
      if (e->type == QEVENT_CLICK && e->target && e->target == screen.swallowClick) {
        screen.swallowClick = nullptr;
        continue;
      }
      // Clicks on the low buttons become the matching key codes, so Save, Cancel and the mode
      // switch take the same path from mouse and keyboard. If Save fails, the loop simply goes on.
      if (e->type == QEVENT_CLICK) key = Click(e);
      if ((key == KEY_ENTER || key == KEY_SELECT) && Save()) return true;
      if (key == KEY_ESC) return false;
      if (key == KEY_F5) SetMode(1 - screen.mode);
    }
    // The mark lasts until the events waiting after the Enter are used up, so a later, real click
    // on the same button works.
    screen.swallowClick = nullptr;
    RunIdle(app, idle);
  }
}

// A main ini that names another controls file: the screen starts from it, so that the bindings
// it shows are the ones in use and saving keeps them.
void SeedControlsFile() {
  // An existing file is left as it is. Otherwise the one named in the main ini is copied, unless
  // the name is empty or already the default.
  if (QFileExists(kControlsPath)) return;
  const QInfo* ini = tvGetMenuIni();
  char name[256] = "";
  if (ini) ini->GetString("ini.controls", name, kControlsName);
  if (!name[0] || strcmp(name, kControlsName) == 0) return;
  const std::string from = tvFindFile(name, "data/controls");
  if (QFileExists(from.c_str()) && !QCopyFile(from.c_str(), kControlsPath))
    qwarn("tvSetupControls(); can't write the controls file (%s)", kControlsPath);
}

}  // namespace

// Does not return until the screen is closed: true after a successful save, false on cancel. It
// also gives false at once if there is no application or shell, or if the screen is open already.
bool tvSetupControls() {
  QApp* app = QCurrentApp();
  if (!app || !app->GetShell() || screen.open) return false;
  qdbg("tvSetupControls\n");
  tvAtAppExit(FreeScreen);
  if (!texts) {
    texts = std::make_unique<Texts>();
    app->AddCleanupProc(FreeTexts);
  }
  screen.open = true;
  screen.defining = false;
  screen.readoutTimer = Stopwatch();
  screen.stillTimer = Stopwatch();
  tvHideMenuItems();
  // Must come before ControllersOpen, which writes the controls file; once that exists, nothing
  // would be copied any more.
  SeedControlsFile();
  ControllersOpen(false);
  // Made before SetMode, which gives these buttons their captions.
  tvCreateLowButtons(TV_LOW_BUTTONS);
  SetMode(0);
  tvSetMenuTitle("Setup controls");
  ResetChoosing();
  const bool saved = Do();
  tvDestroyLowButtons();
  DestroyRows();
  // Unsaved changes are dropped: what counts is the file.
  DropEngine();
  screen.open = false;
  tvShowMenuItems();
  return saved;
}

bool tvControlsScreenOpen() {
  return screen.open;
}

bool tvControlsDefining() {
  return screen.defining;
}

const char* tvGetControlsStatus() {
  return texts ? texts->status.cstr() : "";
}

// The pointer holds until the next Paint, which rebuilds the lines. A line out of range gives an
// empty text.
const char* tvGetControlsReadout(int line) {
  return line >= 0 && line < static_cast<int>(screen.readout.size())
             ? screen.readout[static_cast<size_t>(line)].c_str()
             : "";
}

// The control belongs to the screen. The pointer ends when the screen closes or the controllers
// are reopened, for instance by autodetection.
RControl* tvGetControlsRowControl(int row) {
  return screen.open ? RowControl(row) : nullptr;
}

std::string tvGetControlsAssignment(int row) {
  return screen.open && screen.engine ? AssignmentText(RowControl(row)) : "";
}

RButton* tvGetControlsRowButton(int row) {
  return row >= 0 && row < TV_CONTROL_ROWS ? screen.rows[static_cast<size_t>(row)].function.get()
                                           : nullptr;
}

RCheck* tvGetControlsAnalogCheck(int row) {
  return row >= 0 && row < TV_CONTROL_ROWS ? screen.rows[static_cast<size_t>(row)].analog.get()
                                           : nullptr;
}

// The numbers 0 to 3 stand for rise, fall, linearity and check. In simple mode just the check
// slider exists, so the others give null, as do rows that are not shown.
RProp* tvGetControlsSlider(int row, int which) {
  if (row < 0 || row >= TV_CONTROL_ROWS) return nullptr;
  RowWidgets& w = screen.rows[static_cast<size_t>(row)];
  switch (which) {
    case 0:
      return w.rise.get();
    case 1:
      return w.fall.get();
    case 2:
      return w.linearity.get();
    case 3:
      return w.check.get();
    default:
      return nullptr;
  }
}

std::string tvCleanDeviceName(const char* name) {
  std::string out;
  for (const char* p = name ? name : ""; *p; p++) {
    // Read as unsigned so that bytes from 128 up, as in accented names, are kept; a signed char
    // would make them negative and drop them. Codes below 32 and 127 are left out, and a null name
    // gives an empty text.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 32 && c != 127) out += static_cast<char>(c);
  }
  return out;
}

std::string tvFindControlsPreset(const char* deviceName, const char* folder) {
  std::string wanted;
  // Spaces become underscores and capitals small letters, so "USB Pad 2" looks for
  // "usb_pad_2.ini". An empty name stops here, before it could match a file called just ".ini".
  for (char ch : tvCleanDeviceName(deviceName))
    wanted += ch == ' ' ? '_' : (ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch);
  if (wanted.empty()) return "";
  wanted += ".ini";
  QDirectory dir(folder);
  char entry[QDirectory::kNameSize];
  QFileInfo info;
  while (dir.ReadEntry(entry, &info)) {
    if (info.isDirectory || !QIsPlainName(entry)) continue;
    // Case is ignored, but the path is built from the name as it stands in the folder, which
    // matters on a file system that tells capitals apart.
    if (strcasecmp(entry, wanted.c_str()) == 0) return std::string(folder) + "/" + entry;
  }
  return "";
}
