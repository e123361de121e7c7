/*
 * Runs the program's outer cycle: menus, the start of a race, event steps until it ends, teardown,
 * and back to the menus or out. One static Game owns everything. The race manager is built for
 * each race in tvGameStart and deleted in GameClose, while the multiview link and the global info
 * last until exitFunc. The manager also owns the ini that Ini() returns, so the menus, which run
 * between managers, open a copy of their own. GameClose must follow each tvGameStart, failed ones
 * included.
 */
#include "apps/tovik/tvgame.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "apps/tovik/tvcredits.h"
#include "apps/tovik/tvevents.h"
#include "apps/tovik/tvframe.h"
#include "apps/tovik/tvintro.h"
#include "apps/tovik/tvlobby.h"
#include "apps/tovik/tvmenu.h"
#include "apps/tovik/tvreplay.h"
#include "apps/tovik/tvmenulinks.h"
#include "apps/tovik/tvscoring.h"
#include "apps/tovik/tvselect.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qbc.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qwindow.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qrect.h"
#include "sim/console/rconsole.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/net/rmultiview.h"
#include "sim/net/rnetwork.h"
#include "sim/present/rinfopaint.h"
#include "sim/present/rsplash.h"
#include "sim/present/tvstats.h"
#include "sim/race/rglobalinfo.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmultiviewglue.h"
#include "sim/race/rreplay.h"
#include "sim/race/rrace.h"
#include "sim/race/rscene.h"
#include "sim/race/rsimthread.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
#include "sim/track/rtrackvrml.h"
#include "zq/shader/dworld.h"

namespace {

constexpr unsigned kDialsFlag = 0x4000;

// progress is set only while tvLoadTrackScreen loads a track; tvLoadProgress draws nothing when it
// is null.
struct Game {
  std::unique_ptr<RManager> manager;
  std::unique_ptr<RMultiview> multiview;
  std::unique_ptr<RGlobalInfo> globalInfo;
  std::unique_ptr<QWindow> progress;
  int framesLimit = 0;
  int stepsLimit = 0;
};

Game& TheGame() {
  static Game game;
  return game;
}
}  // namespace

RGlobalInfo* tvGetGlobalInfo() {
  return TheGame().globalInfo.get();
}

namespace {

// Handed out as a function and not as a pointer, so that users see null once the link has been
// freed.
RMultiview* MultiviewHook() {
  return TheGame().multiview.get();
}

// Null without a manager. StartRace, PlayChosenReplay and GameClose use the result unchecked, so
// they may run only while one exists.
QInfo* Ini() {
  return TheGame().manager ? TheGame().manager->GetMainIni() : nullptr;
}

void ConsolePrint(const char* text) {
  RManager* m = TheGame().manager.get();
  if (m && m->GetConsole()) m->GetConsole()->Printf("%s", text);
}

// Starts the race once the track is in: clock, event, splash, simulation thread.
void StartRace(RManager* m, QApp* app) {
  app->SetIdleProc(idleFunc);
  tvResetRaceFrame();
  tvSetScreenshotOnSwap(true);
  // The live replay is emptied before the race starts, so it holds nothing of an earlier one.
  if (m->GetReplay()) m->GetReplay()->Clear();
  m->GetTime()->Reset();
  // A multiview slave's clock follows the master's states.
  tvMultiviewResetSlave();
  if (!m->IsMultiviewSlave()) m->GetTime()->Start();
  if (m->GetRace()) m->GetRace()->StartEvent();
  tvShowButtons(false);
  char splash[256];
  Ini()->GetString("splash.image", splash, "");
  if (splash[0]) tvSplash(splash);
  // The simulation thread comes last, so that its first step finds the clock reset and the event
  // started.
  if (m->GetSimThread()) m->GetSimThread()->Start();
}

// The replay chosen in the menus (replay.file, one name in data/replays)
// goes into the live replay; the player is entered from the race's first
// events, as F2 enters it.
void PlayChosenReplay(RManager* m) {
  char name[256];
  Ini()->GetString("replay.file", name, "");
  // Only a single path component is accepted: "lap1" becomes data/replays/lap1.rpl, while
  // "../lap1" is refused, as is an empty name.
  if (!name[0] || std::strchr(name, '/') || !std::strcmp(name, "..")) {
    qwarn("Replay: '%s' is not a replay name", name);
    return;
  }
  // A name has at most 255 characters; with 13 before it, 4 after it and the terminator that makes
  // 273 bytes.
  char path[300];
  snprintf(path, sizeof path, "data/replays/%s.rpl", name);
  RReplay* r = m->GetReplay();
  if (!r || !r->Load(path)) {
    qwarn("Replay: can't play '%s'", path);
    return;
  }
  QEvent e;
  e.type = QEVENT_KEY_PRESS;
  e.code = 113;  // F2
  // The key is only queued here; the event steps that follow the start deliver it, when the race
  // is already set up.
  QEventPush(&e);
}

}  // namespace

// Repeated calls do nothing, so both tvGameLoop and the first tvGameStart can make sure of the
// link. After a failed Create the object and its hook stay in place, and Create is not tried
// again.
void tvCreateMultiview() {
  Game& g = TheGame();
  if (g.multiview) return;
  g.multiview = std::make_unique<RMultiview>();
  // The file on disk, not the manager's tree. A port already taken (a second simulator on
  // this machine) leaves this one without slaves rather than ending it.
  QInfo fileIni(tvGetMainIniName());
  if (!g.multiview->Create(&fileIni)) qwarn("Multiview: this simulator serves no slaves");
  tvSetMultiviewHook(MultiviewHook);
}

int tvGetFramesLimit() {
  return TheGame().framesLimit;
}

int tvGetStepsLimit() {
  return TheGame().stepsLimit;
}

// Positions and widths go through different horizontal scales, so the two must not be swapped.
// Fractions are cut off. in and out may be the same rectangle, as each field depends on itself
// alone.
void tvScaleRectMain(QRect* out, const QRect* in) {
  out->x = static_cast<int>(tvScalePosX(static_cast<float>(in->x)));
  out->y = static_cast<int>(tvScaleY(static_cast<float>(in->y)));
  out->width = static_cast<int>(tvScaleSizeX(static_cast<float>(in->width)));
  out->height = static_cast<int>(tvScaleY(static_cast<float>(in->height)));
}

int tvProgressFill(int done, int total, int innerWidth) {
  if (innerWidth <= 0) return 0;
  if (total <= 0) return innerWidth;
  // The product is taken in 64 bits so that large counts cannot overflow. For 5 of 20 in a width
  // of 392 the fill is 98; a done below 0 gives 0 and one above total a full bar.
  long long d = static_cast<long long>(done) * innerWidth / total;
  if (d < 0) d = 0;
  if (d > innerWidth) d = innerWidth;
  return static_cast<int>(d);
}

void tvPaintProgressBar(const QRect& r, int done, int total) {
  QApp* app = QCurrentApp();
  QShell* shell = app ? app->GetShell() : nullptr;
  QCanvas* canvas = app && app->GetBC() ? app->GetBC()->GetCanvas()
                                        : (shell ? shell->GetCanvas() : nullptr);
  if (!canvas) return;
  canvas->Set2D();
  // The fill is inset by 4 pixels on each side, which is where the 8 comes from; the light
  // background is inset by 2.
  const int d = tvProgressFill(done, total, r.width - 8);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  canvas->Blend(false);
  canvas->SetColor(255, 255, 255, 128);
  canvas->Rectfill(r.x + 2, r.y + 2, r.width - 4, r.height - 4);
  if (d > 0) {
    canvas->SetColor(0, 0, 0, 255);
    canvas->Rectfill(r.x + 4, r.y + 4, d, r.height - 8);
  }
  // No swap follows while the track loads, so the commands are pushed out here.
  glFlush();
}

bool tvLoadProgress(int remaining, int total, const char* file) {
  (void)file;
  Game& g = TheGame();
  if (!g.progress) return true;
  // The loader counts down: 15 remaining of 20 paints 5 done.
  tvPaintProgressBar(g.progress->GetRect(), total - remaining, total);
  RManager* m = g.manager.get();
  // The load blocks the race frames, so without THREAD_ENGAGE the controllers get their output
  // from here.
  if (m && !m->IsFlagSet(RManager::THREAD_ENGAGE) && m->GetControllerEngine())
    m->GetControllerEngine()->Output(nullptr);
  return true;
}

bool tvLoadTrackScreen(const char* name) {
  Game& g = TheGame();
  RManager* m = g.manager.get();
  QApp* app = QCurrentApp();
  if (!m || !app || !app->GetShell()) return false;
  // On the 800-wide layout 200 + 400 leaves 200 on the right, so the bar is centred.
  const QRect bar(200, Ini()->GetInt("loading.bar_y", 570), 400, 20);
  QRect scaled;
  tvScaleRectMain(&scaled, &bar);
  g.progress = std::make_unique<QWindow>(app->GetShell(), scaled.x, scaled.y, scaled.width,
                                         scaled.height);
  const bool loaded = m->LoadTrack(name, tvLoadProgress);
  // Removed before the result is looked at, so a failed load leaves no window behind either.
  g.progress.reset();
  if (!loaded) return false;
  RTrackVRML* track = m->GetTrack();
  // A track below any of these minimums counts as not loaded: tvGameStart then fails and the
  // program ends.
  if (track->GetTimeLineCount() < 2) {
    qerr("Track '%s' must have at least 2 timelines", name);
    return false;
  }
  if (track->GetGridPosCount() < 2) {
    qerr("Track '%s' must have at least 2 grid positions", name);
    return false;
  }
  if (track->GetTrackCamCount() < 1) {
    qerr("Track '%s' must have at least 1 track camera", name);
    return false;
  }
  if (m->GetWorld()) m->GetWorld()->SortByShader();
  // Camera mode 1 shows the track's cameras.
  if (m->GetScene()) m->GetScene()->SetTrack(track);
  return true;
}

// A false return leaves the manager and whatever was set up in place; the caller has to run
// GameClose to release them.
bool tvGameStart(bool first) {
  Game& g = TheGame();
  QApp* app = QCurrentApp();
  if (!app) return false;
  if (first) {
    g.globalInfo = std::make_unique<RGlobalInfo>();
    tvCreateMultiview();
  }
  if (app->GetShell() && app->GetShell()->GetCanvas())
    app->GetShell()->GetCanvas()->SetDoubleBuffer(1);
  if (!g.manager) g.manager = std::make_unique<RManager>(0);
  RManager* m = g.manager.get();
  if (!m->Create()) {
    qerr("tvGameStart(); the race manager could not be created");
    return false;
  }
  QInfo* ini = Ini();
  // Only the program's own start (never a command from the network) starts the slaves.
  if (first && ini->GetInt("slaves.auto_start", 0) != 0) m->StartSlaves();
  app->SetExitProc(exitFunc);
  tvInstallEventFunc(app);
  if (ini->GetInt("app.first_run", 0) != 0) ini->SetInt("app.first_run", 0);
  // The flag can only be toggled, so it is compared first: setting 1 with the flag clear toggles
  // it, and equal values leave it alone.
  if ((ini->GetInt("stats.show_dials_2d", 1) != 0) != m->IsFlagSet(kDialsFlag))
    m->ToggleFlag(kDialsFlag);
  tvStatsSetPage(ini->GetInt("stats.default_info", 0), ini->GetInt("stats.default_info_sub", 0));
  tvStatsSetReplayHook(tvIsReplayRunning);
  // Copies for the race frame; a change to these keys during a race counts from the next start.
  g.framesLimit = ini->GetInt("timing.frames_max", 0);
  g.stepsLimit = ini->GetInt("timing.max_steps", 0);
  if (RControllerEngine* engine = m->GetControllerEngine()) {
    // Controls that fail to load give a warning only, and the race still starts.
    if (!engine->LoadControllers()) qwarn("tvGameStart(); the controls could not be loaded");
    engine->Connect();
  }
  // The key defaults to 0, so without it no race starts and the loop ends.
  if (ini->GetInt("gadgets.game", 0) == 0) {
    qlog("gadgets.game=0, skipping game");
    return false;
  }
  m->SetLoadState(RManager::LOAD_LOADED);
  m->EngageControllers();
  tvShowImage(tvGetLoadingImage(), true, 0);
  if (m->GetScene()) m->GetScene()->RemoveAllCars();
  const int expected = ini->GetInt("race.expected_cars", 0);
  char line[64];
  snprintf(line, sizeof line, "Set expected cars from ini=%d\n", expected);
  ConsolePrint(line);
  if (m->GetRace()) m->GetRace()->SetExpectedCars(expected);
  char track[128];
  ini->GetString("race.track", track, "");
  if (!tvLoadTrackScreen(track)) return false;
  RNetwork* network = m->GetNetwork();
  // A disabled network is skipped, but an enabled one that cannot connect ends the start.
  if (network && network->IsEnabled() && !network->ConnectToServer()) {
    qerr("tvGameStart(); could not connect to the race server %s:%d",
         network->GetServerName().cstr(), network->GetPort());
    return false;
  }
  if (network && network->IsEnabled() && (network->GetFlags() & RNetwork::PUBLIC))
    network->NotifyListServer();
  tvLoadScoring(Ini());
  StartRace(m, app);
  if (tvGetReplayRequest()) {
    // Cleared before playing, so the request serves one race even if the replay fails to load.
    tvClearReplayRequest();
    PlayChosenReplay(m);
  }
  return true;
}

bool GameClose() {
  Game& g = TheGame();
  RManager* m = g.manager.get();
  if (!m) return false;
  // Stopped first, so that no physics step touches the cars while they are being removed.
  if (m->GetSimThread()) m->GetSimThread()->Stop();
  m->SetLoadState(RManager::LOAD_UNLOADING);
  m->SetExitRace(0);
  tvSetScreenshotOnSwap(false);
  // The results are saved while the cars are still in the scene; they are removed further down.
  if (m->GetScene()) m->GetScene()->SaveResults();
  // Read into a local because the ini goes away with the manager, before the value is returned.
  const bool menu = Ini()->GetInt("gadgets.menu", 0) != 0;
  if (!menu) m->KillSlaves();
  tvShowButtons(Ini()->GetInt("menu.show_buttons", 0) != 0);
  if (m->GetScene()) m->GetScene()->RemoveAllCars();
  if (RControllerEngine* engine = m->GetControllerEngine()) engine->Disengage();
  ConsolePrint("#race_exit\n");
  // Taken out before the manager is deleted, so event steps in the menus do not run the race
  // frame.
  if (QApp* app = QCurrentApp()) app->SetIdleProc(nullptr);
  tvSplashFree();
  RInfoPaintFree();
  g.manager.reset();
  return menu;
}

void exitFunc() {
  Game& g = TheGame();
  if (g.manager) {
    // GameClose leaves the slaves running when the menus are on, so they are ended here in either
    // case. If the race was already closed the manager is null and both calls are skipped.
    g.manager->KillSlaves();
    GameClose();
  }
  tvSetMultiviewHook(nullptr);
  g.multiview.reset();
  g.globalInfo.reset();
}

bool tvMenusBeforeRace(bool first) {
  std::unique_ptr<QInfo> ini(tvOpenMainIni());
  const bool menu = ini->GetInt("gadgets.menu", 0) != 0;
  const bool firstRun = ini->GetInt("app.first_run", 0) != 0;
  const bool intro = first && ini->GetInt("gadgets.intro", 0) != 0;
  // With nothing to show the menus are not opened at all and the race starts directly.
  if (!menu && !firstRun && !intro) return true;
  if (!tvMenuOpen(ini.get())) {
    qwarn("The menus could not be opened; starting the race");
    return true;
  }
  // The first start asks for the language; the intro follows, once per run.
  if (firstRun) {
    tvSelectLanguage();
    ini->SetInt("app.first_run", 0);
    // Saved at once, so the next start does not ask for the language again.
    if (!ini->Write()) qwarn("Can't write the main ini");
  }
  if (intro) tvIntro();
  if (!menu) {
    tvMenuClose();
    return true;
  }
  tvMenuLinksOpen(ini.get());
  // A dedicated lobby server goes straight to its lobby.
  QInfo serverIni("server.ini", QInfo::QUIET);
  const bool race = serverIni.GetBool("global.enable", false) ? tvLobby() : tvMainMenu();
  tvMenuLinksClose();
  // The menus were given a pointer to the local ini, so they are closed before it goes out of
  // scope.
  tvMenuClose();
  return race;
}

void tvGameLoop() {
  // The menus already serve the screens of a multiview set-up.
  tvCreateMultiview();
  if (!tvMenusBeforeRace(true)) return;
  bool running = tvGameStart(true);
  for (;;) {
    QApp* app = QCurrentApp();
    // The manager is tested again before each step because exitFunc, running as the exit callback,
    // deletes it.
    while (running && app && TheGame().manager && !TheGame().manager->GetExitRace())
      app->ProcessEvent();
    // GameClose stands first so that it also cleans up after a failed start. The loop goes on only
    // if the menus are on and the race had started.
    if (!GameClose() || !running) return;
    if (!tvMenusBeforeRace(false)) return;
    running = tvGameStart(false);
  }
}
