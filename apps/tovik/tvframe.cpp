/*
 * Runs a loaded race one idle call at a time: camera controls and the stability timer first, then
 * car requests, the manager's update, the network links, painting and the swap, and last the frame
 * and step limits. While a multiview client exists, a shorter path paints or sleeps according to
 * the state of the link instead. One static Frame carries the state from call to call, and
 * tvResetRaceFrame must clear its per-race part before a race's first frame. Painting holds the
 * simulation's lock only around the car scene and the statistics.
 */
#include "apps/tovik/tvframe.h"

#include <GL/gl.h>

#include <cstdio>
#include <memory>
#include <string>

#include "apps/tovik/tvevents.h"
#include "apps/tovik/tvgame.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qbc.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qwindowmanager.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qtimer.h"
#include "platform/os/ospointer.h"
#include "sim/console/rconsole.h"
#include "sim/console/rscriptmanager.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/net/rautojoin.h"
#include "sim/net/rmultiview.h"
#include "sim/present/rinfopaint.h"
#include "sim/present/rsplash.h"
#include "sim/present/tvstats.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmultiviewglue.h"
#include "sim/race/rprofile.h"
#include "sim/race/rrace.h"
#include "sim/race/rscene.h"
#include "sim/race/rsimthread.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
#include "world/worldmotionblur.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/camera/dcameramanager.h"
#include "zq/camera/dframeport.h"
#include "zq/screen/ddistorter.h"

namespace {

constexpr int kProfilePaint = 6;
constexpr int kProfileSwap = 7;

// One instance lives as long as the program. tvResetRaceFrame leaves swaps, pointerShown and the
// two link retries as they are, so these carry over from one race to the next.
struct Frame {
  bool pointerShown = true;
  int reRequestTime = 0;
  int framesRendered = 0;
  int previousPaintTime = 0;
  int swaps = 0;
  bool waitingShown = false;
  // The race's last message, handed to the info line once.
  std::string lastInfo;
  // The connect attempts of a multiview or auto-join slave.
  tvLinkRetry multiviewRetry, autoJoinRetry;
  // stability.test_inout: the race ends stability.time_to_race seconds after its start.
  std::unique_ptr<QTimer> stability;
  // -1 matches no elapsed second, so the first check prints its line even at second 0.
  int lastStabilitySecond = -1;
};

Frame& TheFrame() {
  static Frame frame;
  return frame;
}

QShell* Shell() {
  QApp* app = QCurrentApp();
  return app ? app->GetShell() : nullptr;
}

// The text is passed as an argument to "%s", so a percent sign in it is printed and not read as a
// format.
void Print(RManager* m, const char* text) {
  if (m->GetConsole()) m->GetConsole()->Printf("%s", text);
}

// The race may be shown once the cars it expects are in.
bool ReadyToDisplay(const RManager* m) {
  // Without a race the expected count is 0, so a scene alone is enough. With 2 cars expected and 1
  // in, 1 >= 2 fails and the waiting screen stays.
  const RScene* scene = m->GetScene();
  const RRace* race = m->GetRace();
  const int expected = race ? race->GetExpectedCars() : 0;
  return scene && scene->GetCarCount() >= expected;
}

void PaintWaiting(RManager* m) {
  char text[64];
  // A missing scene counts as 0 cars, as the waiting screen can come up before there is one.
  snprintf(text, sizeof text, "Cars loaded: %d", m->GetScene() ? m->GetScene()->GetCarCount() : 0);
  RInfoPaintLoading();
  RInfoPaintText(static_cast<int>(tvScaleY(300)), text);
  TheFrame().waitingShown = true;
}

// A missing clock counts as not paused.
bool IsPaused(const RManager* m) {
  return m->GetTime() && !m->GetTime()->IsRunning();
}

}  // namespace

void tvResetRaceFrame() {
  Frame& f = TheFrame();
  // Zero makes the first idle call due for a car request, whatever the clock reads.
  f.reRequestTime = 0;
  f.framesRendered = 0;
  // Zero stands for "nothing painted yet" and gives the first paint a time step of 0.
  f.previousPaintTime = 0;
  f.waitingShown = false;
  f.lastInfo.clear();
  RManager* m = RManager::GetInstance();
  const QInfo* ini = m ? m->GetMainIni() : nullptr;
  f.stability.reset();
  f.lastStabilitySecond = -1;
  // The timer exists only while the test is on; tvCheckStability takes its presence as the switch.
  if (ini && ini->GetInt("stability.test_inout", 0) != 0) {
    f.stability = std::make_unique<QTimer>();
    f.stability->Restart();
  }
}

void tvCheckStability() {
  Frame& f = TheFrame();
  RManager* m = RManager::GetInstance();
  if (!f.stability || !m) return;
  const int s = f.stability->GetSeconds();
  const int limit = m->GetMainIni()->GetInt("stability.time_to_race", 3);
  // Runs every frame but prints only when the whole second changes.
  if (s != f.lastStabilitySecond) {
    char text[64];
    snprintf(text, sizeof text, "tmrStability %d seconds to go\n", limit - s);
    Print(m, text);
    f.lastStabilitySecond = s;
  }
  // The test is strict: with a limit of 3 the race goes on through seconds 0 to 3 and ends when
  // the timer reads 4.
  if (s > limit) {
    Print(m, "Stability time-out; exit game.\n");
    qlog("Stability time-out; exit game.");
    tvBreakGame();
  }
}

int tvGetFramesRendered() {
  return TheFrame().framesRendered;
}

int tvGetSwapCount() {
  return TheFrame().swaps;
}

QCanvas* tvGetCanvas() {
  QShell* shell = Shell();
  return shell ? shell->GetCanvas() : nullptr;
}

// graphics.hide_cursor picks the case: 0 leaves the pointer alone, 1 (also the value without a
// manager) changes it in full screen only, and other values change it in a window too. An early
// return leaves pointerShown as it was.
void tvShowButtons(bool show) {
  RManager* m = RManager::GetInstance();
  const int hide = m && m->GetMainIni() ? m->GetMainIni()->GetInt("graphics.hide_cursor", 1) : 1;
  if (hide == 0) return;
  QShell* shell = Shell();
  const bool fullScreen =
      shell && shell->GetXWindow() && (shell->GetXWindow()->GetFlags() & QXWindow::FULL_SCREEN);
  if (hide == 1 && !fullScreen) return;
  TheFrame().pointerShown = show;
  osShowPointer(show);
}

void tvParkCursor() {
  // A hidden pointer is not drawn over the window at all, so it needs no parking.
}

void tvPause() {
  RManager* m = RManager::GetInstance();
  if (!m) return;
  m->Pause(true);
  tvShowButtons(true);
}

void tvUnpause() {
  RManager* m = RManager::GetInstance();
  if (!m) return;
  m->Pause(false);
  tvShowButtons(false);
}

void tvCheckCameraControls() {
  RManager* m = RManager::GetInstance();
  RControllerEngine* engine = m ? m->GetControllerEngine() : nullptr;
  RScene* scene = m ? m->GetScene() : nullptr;
  if (!engine || !scene) return;
  if (engine->GetControlValue(RControllerEngine::CONTROL_CHANGE_CAMERA) != 0) {
    // Without this wait a control held over several frames would step the camera on each of them.
    engine->WaitForRelease(RControllerEngine::CONTROL_CHANGE_CAMERA);
    scene->NextCamMode();
  }
  if (engine->GetControlValue(RControllerEngine::CONTROL_PREV_CAMERA) != 0) {
    engine->WaitForRelease(RControllerEngine::CONTROL_PREV_CAMERA);
    scene->PrevCamMode();
  }
  // Point moves while editing the warp regenerate it once they pause.
  WorldScene* ws = m->GetWorldScene();
  WorldMotionBlur* blur = ws ? ws->GetRenderer()->GetMotionBlur() : nullptr;
  if (DDistorter* distorter = blur ? blur->GetDistorter() : nullptr;
      distorter && distorter->IsEditing())
    distorter->CheckRegenerate();
}

// The order is the stacking order: the car scene lies at the bottom, then scripts, statistics and
// race information, with the console and the windows on top.
void tvPaint(int flags) {
  RManager* m = RManager::GetInstance();
  if (!m) return;
  RProfile* profile = m->GetProfile();
  // Each Push needs its Pop at the end, so a new early return below this line would leave the
  // profile section open.
  if (profile) profile->Push(kProfilePaint);
  QCanvas* canvas = tvGetCanvas();
  if (canvas && QCurrentApp() && QCurrentApp()->GetUIFont())
    canvas->SetFont(m->GetFontDefault() ? m->GetFontDefault() : QCurrentApp()->GetUIFont());
  Frame& f = TheFrame();
  const int now = m->GetTime() ? m->GetTime()->GetSimTime() : 0;
  // Milliseconds become seconds: from 1000 to 1016 gives 0.016. When simulated time has not moved
  // the step is 0 and the particles are left alone.
  const float dt = f.previousPaintTime == 0 ? 0.0f : static_cast<float>(now - f.previousPaintTime) * 0.001f;
  f.previousPaintTime = now;
  glShadeModel(GL_SMOOTH);
  {
    // The cars' poses are copied under the simulation's lock.
    RSimThread::Lock lock(m->GetSimThread());
    if (RScene* scene = m->GetScene()) {
      // The first car in puts the initial camera mode on the screen.
      DCameraManager* cameras = m->GetWorldScene() ? m->GetWorldScene()->GetCameraManager() : nullptr;
      DFrameport* port = cameras && cameras->GetFrameportCount() > 0 ? cameras->GetFrameport(0) : nullptr;
      // A port that already has a director is skipped, so a camera chosen later in the race is not
      // overridden.
      if (port && !port->GetDirector() && scene->GetFirstLocalCar()) scene->SetInitialCamMode();
      scene->Paint();
    }
  }
  if (dt != 0 && m->GetWorldScene()) m->GetWorldScene()->StepParticles(dt);
  // The flat layers below start from this fixed GL state, whatever the scene left set.
  glShadeModel(GL_FLAT);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  if (m->GetScripts()) m->GetScripts()->RunGroup(1);
  // The statistics overlay, except in the extra passes the caller marks (flag 1).
  if (!(flags & 1)) {
    // The scene's lock ended with its block, so the simulation may have stepped in between; the
    // overlay needs a lock of its own.
    RSimThread::Lock lock(m->GetSimThread());
    tvStatsPaint();
  }
  if (!m->IsMultiviewSlave()) {
    // Compared by content, so the same message sent twice in a row is not handed over again.
    if (f.lastInfo != m->GetInfoText().cstr()) {
      f.lastInfo = m->GetInfoText().cstr();
      RInfoPaintSet(f.lastInfo.c_str());
    }
    m->PaintRace();
    tvSplashPaint();
    RInfoPaintPaint(-1);
  }
  if (RConsole* console = m->GetConsole()) console->Paint();
  if (QCurrentApp() && QCurrentApp()->GetWindowManager())
    QCurrentApp()->GetWindowManager()->PaintWindows();
  if (profile) profile->Pop();
}

void tvSwapBuffers() {
  RManager* m = RManager::GetInstance();
  // Must come before the swap, after which the contents of the back buffer are undefined.
  tvTakeRequestedScreenshot();
  TheFrame().swaps++;
  if (m) {
    RProfile* profile = m->GetProfile();
    if (profile) profile->Push(kProfileSwap);
    m->SwapBuffers();
    if (profile) profile->Pop();
    return;
  }
  // Without a manager the window is swapped directly and no profile section is timed.
  if (QShell* shell = Shell())
    if (shell->GetXWindow()) shell->GetXWindow()->Swap();
}

void idleFunc() {
  RManager* m = RManager::GetInstance();
  QShell* shell = Shell();
  // A disabled shell skips the whole step, the manager's update included.
  if (!m || !shell || !shell->IsEnabled()) return;
  tvParkCursor();
  Frame& f = TheFrame();
  if (RMultiview* mv = tvGetMultiview(); mv && mv->HasClient()) {
    // A multiview slave runs no race of its own: it shows the master's.
    if (m->GetConsole()) m->GetConsole()->PollNetwork();
    const int link = tvMultiviewSlaveFrame(m, &f.multiviewRetry);
    if (link == TV_LINK_BREAK) {
      m->BreakGame();
    } else if (link == TV_LINK_PAINT) {
      tvPaint(0);
      tvSwapBuffers();
    } else {
      // Nothing to show: a sleep of one millisecond keeps the idle loop from spinning.
      QSleepMicro(1000);
    }
    // Leaving here means the stability test and the frame and step limits do not apply to a slave.
    return;
  }
  tvCheckCameraControls();
  tvCheckStability();
  // Cars are asked for until one of ours is in.
  RTime* time = m->GetTime();
  const int now = time ? time->GetRealTime() : 0;
  RScene* scene = m->GetScene();
  // An audience only moves the time on by 10000 and asks for nothing. A request that succeeds at
  // 2000 is repeated at 52000 at the earliest; one that fails leaves the time as it is, so the
  // next frame tries again.
  if (now >= f.reRequestTime && m->GetRace()) {
    if (m->IsFlagSet(RManager::AUDIENCE)) {
      f.reRequestTime = now + 10000;
    } else if (scene && !scene->GetFirstLocalCar()) {
      Print(m, "(Re-)request all cars to enter\n");
      if (m->GetRace()->RequestAllCarsToEnter()) f.reRequestTime = now + 50000;
    }
  }
  m->Update();
  // The master ends of the multiview and auto-join links: a slave that connects during the
  // race gets the race settings and the start at once; the screens get this frame's state.
  tvMultiviewSendState(m);
  if (RAutoJoin* aj = m->GetAutoJoin(); aj && aj->HasServer()) aj->HandleServer(true);
  // An auto-join slave's race ends when its master's does.
  if (tvAutoJoinRaceFrame(m->GetAutoJoin(), &f.autoJoinRetry) == TV_LINK_BREAK) m->BreakGame();
  RRace* race = m->GetRace();
  // An inactive race is neither painted nor swapped, but the limits below are still checked.
  if (race && race->GetState() != RRace::INACTIVE) {
    if (ReadyToDisplay(m)) {
      f.waitingShown = false;
      tvPaint(0);
    } else {
      PaintWaiting(m);
    }
    tvSwapBuffers();
  }
  m->TraceStability();
  if (scene && scene->GetFocusCar()) {
    f.framesRendered++;
    // The count is at least 1 here, so a limit of 0 never matches and means no limit; a limit of
    // 100 ends the race at the hundredth counted frame.
    if (f.framesRendered == tvGetFramesLimit()) tvBreakGame();
  }
  const int stepsLimit = tvGetStepsLimit();
  // The simulation thread can take several steps between two frames, hence >= and not ==.
  if (stepsLimit > 0 && m->GetSimThread() && m->GetSimThread()->GetStepCount() >= stepsLimit) {
    if (m->GetMainIni()->GetBool("timing.exit_after_max_steps", false)) {
      qlog("Frames rendered: %d", f.framesRendered);
      // Ends the whole program, whereas the frame limit above ends only the race.
      if (QApp* app = QCurrentApp()) app->Exit(0);
    } else if (!IsPaused(m)) {
      m->Pause(true);
    }
  }
}
