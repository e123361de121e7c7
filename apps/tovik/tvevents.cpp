#include "apps/tovik/tvevents.h"

#include "apps/tovik/tvcamerakeys.h"
#include "apps/tovik/tvreplay.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "sim/console/rconsole.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/net/rautojoin.h"
#include "sim/net/rmultiview.h"
#include "sim/present/tvstats.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmanagerscenehost.h"
#include "sim/race/rprofile.h"
#include "sim/race/rrace.h"
#include "sim/race/rscene.h"
#include "sim/race/rsimthread.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
#include "sim/track/rpacenotes.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rcamera.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rengine.h"
#include "world/rgizmo.h"
#include "world/worldmotionblur.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/screen/ddistorter.h"
#include "zq/screen/dedgeblend.h"
#include "zq/screen/dmasker.h"

namespace {

constexpr int kShift = QKEY_SHIFT;
constexpr int kCtrl = QKEY_CTRL;
constexpr int kEsc = 27;
constexpr int kPageUp = 33;
constexpr int kPageDown = 34;
constexpr int kF1 = 112;
constexpr int kF2 = 113;
constexpr int kF4 = 115;
constexpr int kF5 = 116;
constexpr int kF6 = 117;
constexpr int kF7 = 118;
constexpr int kF12 = 123;
constexpr int kPadPlus = 107;
constexpr int kPadMinus = 109;
constexpr int kProfileSlot = 8;
// Manager flags the keys switch: 2D dials shown, the F6 view.
constexpr unsigned kDialsFlag = 0x4000;
constexpr unsigned kF6Flag = 0x8000;

// One byte per key, written whole, so a reader on another thread sees 0 or 1.
volatile unsigned char keyDown[256];
int lastKey = -1;
// While a race frame runs, F12 asks for the next frame's picture before its swap.
bool screenshotOnSwap = false;
bool screenshotRequested = false;

void Print(RManager* m, const char* text) {
  if (m->GetConsole()) m->GetConsole()->Printf("%s", text);
}

// While the warp or the blend mask is being edited it takes the events. Ctrl+S
// saves the warp's points and the edge blend's values first; the edge blend's
// go into the tree before the distorter writes the file, so one write holds
// both.
bool ProjectorToolsEvent(RManager* m, const QEvent* e) {
  WorldScene* ws = m->GetWorldScene();
  WorldMotionBlur* blur = ws ? ws->GetRenderer()->GetMotionBlur() : nullptr;
  DDistorter* distorter = blur ? blur->GetDistorter() : nullptr;
  if (distorter && distorter->IsEditing()) {
    if (e->type == QEVENT_KEY_PRESS && e->code == (QKEY_CTRL | 'S')) {
      Print(m, "Saving distortion settings.\n");
      if (QInfo* ini = m->GetMainIni()) {
        if (ws->GetEdgeBlend()) ws->GetEdgeBlend()->SaveSettings(ini, "renderer.edge_blend");
        distorter->SaveSettings(ini, "renderer.motion_blur.distorter");
      }
    }
    return distorter->HandleEvent(e);
  }
  DMasker* masker = blur ? blur->GetMasker() : nullptr;
  if (masker && masker->IsEditing()) return masker->HandleEvent(e);
  return false;
}

bool IsPaused(const RManager* m) {
  return m->GetTime() && !m->GetTime()->IsRunning();
}

// Stops or restarts the race: its clock, the simulation thread, and the results so far.
void Pause(RManager* m, bool on) {
  m->Pause(on);
}

RCar* FirstLocalCar(const RManager* m) {
  return m->GetScene() ? m->GetScene()->GetFirstLocalCar() : nullptr;
}

void ToggleDrivingAids(RManager* m) {
  RCar* car = FirstLocalCar(m);
  if (!car) return;
  const bool on = (car->GetFlags() & RCar::ASL_ON) != 0;
  Print(m, on ? "Driving aids disabled (TC/ABS/ASL).\n" : "Driving aids enabled (TC/ABS/ASL).\n");
  car->SetFlag(RCar::ABS_ON | RCar::ASL_ON, !on);
  if (car->GetEngine()) car->GetEngine()->SetEngineFlag(REngine::TRACTION_CONTROL, !on);
}

// What a hot key does; true ends the event's handling.
using Action = bool (*)(RManager* m, int code);

struct HotKey {
  int code;  // key with its modifier bits; -1 for the digit row
  Action action;
};

// Race keys, not while the replay player runs.
const HotKey kGroup1[] = {
    {kEsc,
     [](RManager* m, int) {
       if (IsPaused(m)) {
         Pause(m, false);
         return false;
       }
       tvBreakGame();
       return true;
     }},
    {kShift | kEsc,
     [](RManager*, int) {
       if (QApp* app = QCurrentApp()) app->Exit(0);
       return false;
     }},
};

// Keys of the race and of the replay.
const HotKey kGroup2[] = {
    {kPageUp,
     [](RManager* m, int) {
       if (m->GetScene()) m->GetScene()->FocusNextCar();
       return false;
     }},
    {kPageDown,
     [](RManager* m, int) {
       if (m->GetScene()) m->GetScene()->FocusPrevCar();
       return false;
     }},
    {-1,
     [](RManager* m, int code) {
       // 1 .. 9 choose car cameras 0 .. 8, 0 the tenth; only among the car cameras.
       RScene* scene = m->GetScene();
       if (scene && scene->GetCamMode() == 0) scene->SetCamera(code == '0' ? 9 : code - '1');
       return false;
     }},
};

// The field of view of the car camera on the air.
bool StepFov(RManager* m, int direction) {
  RCamera* cam = m->GetScene() ? m->GetScene()->GetCurrentCarCamera() : nullptr;
  if (!cam) return false;
  cam->fov = tvStepFov(cam->fov, direction);
  char text[64];
  snprintf(text, sizeof text, "FOV modified to %.2f\n", double(cam->fov));
  Print(m, text);
  return false;
}

const HotKey kGroup3[] = {
    {kShift | 'A',
     [](RManager* m, int) {
       RCar* car = m->GetScene() ? m->GetScene()->GetFocusCar() : nullptr;
       if (!car) return false;
       if (car->GetFlags() & RCar::AI_DRIVEN)
         car->DisableAI();
       else
         car->EnableAI();
       return false;
     }},
    {kPadPlus, [](RManager* m, int) { return StepFov(m, 1); }},
    {kPadMinus, [](RManager* m, int) { return StepFov(m, -1); }},
};

// C changes the camera mode when no controller does it (the change_camera control).
const HotKey kGroup4[] = {
    {'C',
     [](RManager* m, int) {
       const RControllerEngine* e = m->GetControllerEngine();
       if (m->GetScene() && (!e || e->GetControllerCount() == 0)) m->GetScene()->NextCamMode();
       return false;
     }},
};

// Runs one of the scene host's robot operations on the focus car; never ends the handling.
template <typename Operation>
bool OnFocusRobot(RManager* m, Operation operation) {
  auto* host = static_cast<RManagerSceneHost*>(m->GetSceneHost());
  RCar* car = m->GetScene() ? m->GetScene()->GetFocusCar() : nullptr;
  if (host && car) (host->*operation)(car);
  return false;
}

// Views, outputs and the race.
constexpr int kGrave = 192;
constexpr int kF9 = 120;

const HotKey kGroup5[] = {
    {kGrave,
     [](RManager* m, int) {
       if (RConsole* c = m->GetConsole()) {
         if (c->GetFlags() & RConsole::HIDDEN) {
           c->Show();
         } else {
           c->Hide();
         }
       }
       return false;
     }},
    {kShift | kGrave,
     [](RManager* m, int) {
       if (RConsole* c = m->GetConsole()) c->StartInput(0);
       return false;
     }},
    {kF9,
     [](RManager* m, int) {
       if (RConsole* c = m->GetConsole()) c->StartInput(1);
       return false;
     }},
    {kCtrl | 'V',
     [](RManager* m, int) {
       m->ToggleFlag(kDialsFlag);
       return false;
     }},
    {kF4,
     [](RManager* m, int) {
       m->NextMirrorMode();
       return false;
     }},
    {kF5,
     [](RManager* m, int) {
       ToggleDrivingAids(m);
       return false;
     }},
    {kF6,
     [](RManager* m, int) {
       m->ToggleFlag(kF6Flag);
       return false;
     }},
    // The focus car's robot learns the line it is driven along, and stores the lap it learned.
    {kCtrl | kF6,
     [](RManager* m, int) { return OnFocusRobot(m, &RManagerSceneHost::ToggleAILearning); }},
    {kCtrl | kF7,
     [](RManager* m, int) { return OnFocusRobot(m, &RManagerSceneHost::StoreLastLapAsLine); }},
    {kF1,
     [](RManager* m, int) {
       if (m->GetRace()) m->GetRace()->NextRaceView();
       return false;
     }},
    {kF2,
     [](RManager*, int) {
       tvStartReplay();
       return true;
     }},
    {kF12,
     [](RManager*, int) {
       if (screenshotOnSwap)
         screenshotRequested = true;
       else
         tvScreenshot();
       return false;
     }},
    {kShift | 'R',
     [](RManager* m, int) {
       m->ResetRace();
       return false;
     }},
    {kCtrl | kShift | 'R',
     [](RManager* m, int) {
       m->ResetRaceEvent();
       return false;
     }},
    // The focus car back on the road: where it left it, or at least 20 m further on.
    {kShift | 'F',
     [](RManager* m, int) {
       m->PlaceCarOnTrack(nullptr, -1, true);
       return false;
     }},
    {kCtrl | kShift | 'F',
     [](RManager* m, int) {
       m->PlaceCarOnTrack(nullptr, -1, false);
       return false;
     }},
};

bool Matches(const HotKey& k, int code) {
  if (k.code == -1) return code >= '0' && code <= '9';
  return k.code == code;
}

// The first row of the group that the key matches; true when it ends the handling.
template <size_t N>
bool RunGroup(const HotKey (&group)[N], RManager* m, int code) {
  for (const HotKey& k : group)
    if (Matches(k, code)) return k.action(m, code);
  return false;
}

void HandleEvent(RManager* m, const QEvent* e) {
  if (e->type == QEVENT_KEY_PRESS || e->type == QEVENT_KEY_RELEASE)
    keyDown[e->code & 0xff] = e->type == QEVENT_KEY_PRESS ? 1 : 0;
  // A key released while another window had the focus sends us no release: start clean.
  if (e->type == QEVENT_ACTIVATE)
    for (volatile unsigned char& k : keyDown)
      k = 0;
  if (m->GetLoadState() == 0) {
    if (e->type == QEVENT_KEY_PRESS) lastKey = e->code;
    return;
  }
  // The replay player takes the events while it runs; of the hot keys only the focus car and
  // the car cameras go on working.
  if (tvIsReplayRunning()) {
    tvReplayHandleEvent(e);
    if (e->type == QEVENT_KEY_PRESS) RunGroup(kGroup2, m, e->code);
    return;
  }
  if (m->GetLoadState() == RManager::LOAD_ALT_CAMERA && m->GetScene() &&
      m->GetScene()->GetEditorUtilities())
    m->GetScene()->GetEditorUtilities()->HandleKey(e);
  // The pace notes' edit keys come first, under the simulation's lock: the step updates the
  // notes' active list.
  RTrack* track = m->GetTrack();
  if (track && track->GetPaceNotes() && m->GetScene()) {
    RSimThread::Lock lock(m->GetSimThread());
    const RCar* car = m->GetScene()->GetFirstLocalCar();
    if (track->GetPaceNotes()->HandleKey(*e, car != nullptr, car ? car->GetLapDistance() : 0)) return;
  }
  if (ProjectorToolsEvent(m, e)) return;
  if (e->type != QEVENT_KEY_PRESS) return;
  // The console's input line takes its keys first.
  if (m->GetConsole() && m->GetConsole()->HandleKey(e)) return;
  const int code = e->code;
  if (RunGroup(kGroup1, m, code)) return;
  if (RunGroup(kGroup2, m, code)) return;
  if (RunGroup(kGroup3, m, code)) return;
  if (RunGroup(kGroup4, m, code)) return;
  if (RunGroup(kGroup5, m, code)) return;
  if (code == 'P') {
    Pause(m, !IsPaused(m));
    return;
  }
  // The statistics overlay's keys come after the program's own.
  tvStatsKey(code);
}

}  // namespace

bool eventFunc(QEvent* event) {
  RManager* m = RManager::GetInstance();
  if (!m || !event) return false;
  if (m->GetProfile()) m->GetProfile()->Push(kProfileSlot);
  HandleEvent(m, event);
  if (m->GetProfile()) m->GetProfile()->Pop();
  return false;
}

void tvEditCameraKeys() {
  RManager* m = RManager::GetInstance();
  RCamera* cam = m && m->GetScene() ? m->GetScene()->GetCurrentCarCamera() : nullptr;
  if (cam) tvCarCameraKeys(&cam->user);
}

void tvInstallEventFunc(QApp* app) {
  if (app) app->SetEventProc(eventFunc);
  tvSetKeyDownHook(tvIsKeyDown);
}

bool tvIsKeyDown(int code) {
  return keyDown[code & 0xff] != 0;
}

int tvPollKey() {
  lastKey = -1;
  if (QApp* app = QCurrentApp()) app->ProcessEvent();
  return lastKey;
}

void tvBreakGame() {
  RManager* m = RManager::GetInstance();
  if (!m) return;
  // The slaves of a master end their race with it.
  if (RMultiview* mv = tvGetMultiview(); mv && mv->HasServer()) mv->SendBreak();
  if (RAutoJoin* aj = m->GetAutoJoin(); aj && aj->HasServer()) aj->SendBreak();
  m->BreakGame();
}

const char* tvFindDumpName(const char* prefix, char* buffer) {
  for (int n = 1;; n++) {
    snprintf(buffer, 256, "data/dump/%s%03d.tga", prefix, n);
    // A full folder reuses the last name rather than searching for ever.
    if (!QFileExists(buffer) || n >= 99999) return buffer;
  }
}

bool tvScreenshot() {
  QApp* app = QCurrentApp();
  QShell* shell = app ? app->GetShell() : nullptr;
  QXWindow* window = shell ? shell->GetXWindow() : nullptr;
  QGLContext* context = window ? window->GetGLContext() : nullptr;
  if (!context) return false;
  QBitMap bitmap(32, window->GetWidth(), window->GetHeight());
  if (!bitmap.GetBuffer()) return false;
  context->Select(nullptr, nullptr, 0);
  // The back buffer: the front one is not dependable offscreen.
  context->ReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, bitmap.GetWidth(), bitmap.GetHeight(), GL_RGBA, GL_UNSIGNED_BYTE,
               bitmap.GetBuffer());
  bitmap.SetAlpha(255);
  std::error_code ignored;
  std::filesystem::create_directories("data/dump", ignored);
  char name[256];
  return bitmap.WriteTGA(tvFindDumpName("screenshot", name), QBitMap::TGA_32);
}

void tvSetScreenshotOnSwap(bool on) {
  screenshotOnSwap = on;
  screenshotRequested = false;
}

bool tvTakeRequestedScreenshot() {
  if (!screenshotRequested) return false;
  screenshotRequested = false;
  return tvScreenshot();
}
