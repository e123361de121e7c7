#include "apps/tovik/tvreplay.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "apps/tovik/tvframe.h"
#include "apps/tovik/tvgame.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qrect.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qtimer.h"
#include "sim/console/rconsole.h"
#include "sim/present/raudio.h"
#include "sim/present/rmusicmanager.h"
#include "sim/race/rmanager.h"
#include "sim/race/rrace.h"
#include "sim/race/rreplay.h"
#include "sim/race/rscene.h"
#include "sim/race/rtime.h"
#include "world/worldforegroundnode.h"
#include "world/worldscene.h"
#include "zq/shader/dfps.h"

namespace {

constexpr int kButtons = 11;
constexpr int kEsc = 27;
constexpr int kMaxName = 128;
constexpr int kMinusKey = 189;
const char* const kLabels[kButtons] = {"|<", "<<", "<", "Stop", ">", ">>", ">|",
                                       "Rec", "Eject", "Mark", "Movie"};

struct Benchmark {
  QTimer timer;
  int frames = 0;
  float worst = 99999, best = 0;
  int elapsedMs = 0;
  bool measuring = false;
};

struct Player {
  QTimer clock;
  float speed = 1;
  int offset = 0;
  QTimer buttonsTimer;
  int marks[2] = {0, 0};
  int markCount = 0;
  int currentTime = 0;
  int lastStepped = -1;
  QRect buttons[kButtons];
  bool running = false;
  bool naming = false;
  char name[kMaxName + 1] = "test";
  int seeks = 0;
  Benchmark bench;
};

Player& P() {
  static Player p;
  return p;
}

RManager* M() {
  return RManager::GetInstance();
}

RReplay* Replay() {
  RManager* m = M();
  return m ? m->GetReplay() : nullptr;
}

void Print(const char* text) {
  RManager* m = M();
  if (m && m->GetConsole()) m->GetConsole()->Printf("%s", text);
}

bool Near(float a, float b) {
  return std::fabs(a - b) < 0.001f;
}

void ClampOffset() {
  RReplay* r = Replay();
  if (!r) return;
  const int start = r->GetStartTime(), end = r->GetEndTime();
  if (P().offset > end) P().offset = end;
  if (P().offset < start) P().offset = start;
}

void LayOutButtons() {
  RManager* m = M();
  const bool three = m && m->GetMonitors() == 3;
  const int width = three ? 10 : 32;
  int x = three ? 330 : 180;
  for (QRect& r : P().buttons) {
    const QRect screen(x, 550, width, 25);
    tvScaleRectMain(&r, &screen);
    x += width + 3;
  }
}

void PaintButtons() {
  QCanvas* canvas = tvGetCanvas();
  if (!canvas) return;
  canvas->Set2D();
  for (int i = 0; i < kButtons; i++) {
    const QRect& r = P().buttons[i];
    canvas->SetColor(40, 40, 48, 200);
    canvas->Rectfill(&r);
    canvas->SetColor(220, 220, 220, 255);
    canvas->Rectangle(&r);
    canvas->Text(kLabels[i], r.x + 2, r.y + 4);
  }
  if (P().naming) {
    char line[kMaxName + 32];
    std::snprintf(line, sizeof line, "Enter replay name: %s_", P().name);
    canvas->SetColor(255, 255, 255, 255);
    canvas->Text(line, P().buttons[0].x, P().buttons[0].y - 30);
  }
}

bool NameChar(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// Keys while the name is typed.
void TypeName(int code) {
  Player& p = P();
  const int key = code & 0xFFFF;
  const size_t n = std::strlen(p.name);
  if (key == kEsc) {
    p.naming = false;
  } else if (key == 13) {
    p.naming = false;
    tvSaveReplayAs(p.name);
  } else if (key == 8) {
    if (n > 0) p.name[n - 1] = 0;
  } else if ((NameChar(key) || key == kMinusKey) && n < kMaxName) {
    // Letters arrive as upper-case key codes; Shift gives the capital.
    char c = static_cast<char>(key);
    if (c >= 'A' && c <= 'Z' && !(code & QKEY_SHIFT)) c = static_cast<char>(c - 'A' + 'a');
    if (key == kMinusKey) c = (code & QKEY_SHIFT) ? '_' : '-';
    p.name[n] = c;
    p.name[n + 1] = 0;
  }
}

}  // namespace

bool tvIsReplayRunning() {
  return P().running;
}

int tvReplayGetTime() {
  Player& p = P();
  return static_cast<int>(static_cast<float>(p.clock.GetMilliSeconds()) * p.speed) + p.offset;
}

void tvReplaySetTime(int t) {
  Player& p = P();
  p.offset = t;
  p.clock.Restart();
}

void tvReplaySetSpeed(float s) {
  Player& p = P();
  p.offset = tvReplayGetTime();
  p.clock.Reset();
  p.clock.Start();
  p.speed = s;
}

float tvReplayGetSpeed() {
  return P().speed;
}

void tvReplayAdvanceClock(int ms) {
  P().clock.AdjustMilliSeconds(ms);
}

void tvReplayStartClock() {
  Player& p = P();
  p.clock.Restart();
  p.speed = 1;
  p.offset = Replay() ? Replay()->GetStartTime() : 0;
  p.buttonsTimer.Restart();
  LayOutButtons();
}

void tvReplayPlay() {
  qdbg("Play: tf=%.2f\n", static_cast<double>(P().speed));
  tvReplaySetSpeed(Near(P().speed, 1) ? 0.1f : 1.0f);
}

void tvReplayStop() {
  tvReplaySetSpeed(0);
  P().clock.Stop();
  ClampOffset();
}

void tvReplayRewind() {
  const float s = P().speed;
  if (Near(s, 0)) {
    P().offset -= 100;
    tvReplayStop();
  } else if (s <= -0.999f && s >= -8.001f && Near(s, std::round(s))) {
    tvReplaySetSpeed(std::round(s) - 1);
  } else if (Near(s, -9) || Near(s, -10)) {
    tvReplaySetSpeed(-10);
  } else {
    tvReplaySetSpeed(-1);
  }
}

void tvReplayFastForward() {
  const float s = P().speed;
  if (Near(s, 0)) {
    P().offset += 100;
    tvReplayStop();
  } else if (s >= 0.999f && s <= 8.001f && Near(s, std::round(s))) {
    tvReplaySetSpeed(std::round(s) + 1);
  } else if (Near(s, 9) || Near(s, 10)) {
    tvReplaySetSpeed(10);
  } else {
    tvReplaySetSpeed(1);
  }
}

void tvReplayMark() {
  Player& p = P();
  if (p.markCount == 2) {
    p.markCount = 0;
    Print("Marks cleared.\n");
  } else {
    p.marks[p.markCount] = tvReplayGetTime();
    Print(p.markCount == 0 ? "Mark IN set.\n" : "Mark OUT set.\n");
    p.markCount++;
  }
}

int tvReplayGetMarkCount() {
  return P().markCount;
}

int tvReplayGetMark(int i) {
  return i >= 0 && i < 2 ? P().marks[i] : 0;
}

void tvSaveReplay() {
  qdbg("Saving replay\n");
  P().naming = true;
  std::snprintf(P().name, sizeof P().name, "%s", "test");
}

bool tvSaveReplayAs(const char* name) {
  RReplay* r = Replay();
  const size_t n = name ? std::strlen(name) : 0;
  bool plain = n > 0 && n <= kMaxName;
  for (size_t i = 0; plain && i < n; i++)
    plain = NameChar(static_cast<unsigned char>(name[i]));
  if (!plain) {
    qwarn("tvSaveReplay(); '%s' is not a plain replay name (letters, digits, _ and -)",
          name ? name : "");
    return false;
  }
  if (!r) return false;
  if (!QIsDir("data/replays")) {
    if (!QIsDir("data")) QMakeDir("data");
    QMakeDir("data/replays");
  }
  char path[256];
  std::snprintf(path, sizeof path, "data/replays/%s.rpl", name);
  const bool ok = r->Save(path);
  Print(ok ? "Replay saved.\n" : "Replay could not be saved.\n");
  return ok;
}

void tvReplayEject() {
  tvReplayStop();
  QEvent e;
  e.type = QEVENT_KEY_PRESS;
  e.code = kEsc;
  QEventPush(&e);
}

void tvReplayCommand(int index) {
  switch (index) {
    case 0:
      tvReplaySetTime(0);
      break;
    case 1:
      tvReplayRewind();
      break;
    case 2:
      tvReplaySetSpeed(-1);
      break;
    case 3:
      tvReplayStop();
      break;
    case 4:
      tvReplayPlay();
      break;
    case 5:
      tvReplayFastForward();
      break;
    case 7:
      tvSaveReplay();
      break;
    case 8:
      tvReplayEject();
      break;
    case 9:
      tvReplayMark();
      break;
    case 10:
      // Export to a movie is not part of this program yet.
      Print("Replay export is not available.\n");
      break;
    default:
      break;  // ">|" has no action
  }
}

bool tvReplayHandleEvent(const QEvent* e) {
  Player& p = P();
  if (!e || !p.running) return false;
  if (!p.buttonsTimer.IsRunning()) tvShowButtons(true);
  p.buttonsTimer.Restart();
  if (e->type == QEVENT_BUTTON_PRESS) {
    for (int i = 0; i < kButtons; i++) {
      const QRect& r = p.buttons[i];
      if (e->x >= r.x && e->x < r.x + r.width && e->y >= r.y && e->y < r.y + r.height) tvReplayCommand(i);
    }
    return false;
  }
  if (e->type != QEVENT_KEY_PRESS) return false;
  if (p.naming) {
    TypeName(e->code);
    return false;
  }
  switch (e->code) {
    case kEsc:
      p.running = false;
      break;
    case ' ':
      tvReplayStop();
      break;
    case 36:
      tvReplayCommand(0);
      break;
    case 37:
      tvReplayCommand(1);
      break;
    case 39:
      tvReplayCommand(5);
      break;
    case 'M':
      tvReplayMark();
      break;
    case 'P':
      tvReplayPlay();
      break;
    case 'S':
      tvSaveReplay();
      break;
    case 'X':
    case 'X' | QKEY_SHIFT:
      tvReplayCommand(10);
      break;
    default:
      break;
  }
  return false;
}

void tvReplaySetSceneTime(int t) {
  RManager* m = M();
  if (!m) return;
  if (m->GetScene()) m->GetScene()->UpdateTrackCamera();
  if (RTime* time = m->GetTime()) time->AddSimTime(t - time->GetSimTime());
}

void tvReplayResetStep() {
  P().lastStepped = -1;
}

int tvReplayGetSeekCount() {
  return P().seeks;
}

void tvReplayStep() {
  Player& p = P();
  RManager* m = M();
  RReplay* r = Replay();
  if (!m || !r) return;
  const int now = tvReplayGetTime();
  p.currentTime = now;
  if (p.lastStepped == -1) p.lastStepped = now;
  int d = now - p.lastStepped;
  const int direction = d < 0 ? -1 : 1;
  if (d < 0) d = -d;
  WorldScene* world = m->GetWorldScene();
  int t = p.lastStepped;
  if (d < 1001) {
    for (int i = 0; i < d; i++) {
      t += direction;
      p.seeks++;
      if (!r->Seek(t)) {
        tvReplayStop();
        if (p.bench.measuring) {
          p.bench.timer.Stop();
          p.bench.elapsedMs = p.bench.timer.GetMilliSeconds();
          tvPrintBenchmark();
          p.bench.measuring = false;
        }
      }
      tvReplaySetSceneTime(t);
      if (world) world->Update(static_cast<float>(direction) * 0.001f);
    }
  } else {
    t = now;
    p.seeks++;
    r->Seek(now);
    tvReplaySetSceneTime(now);
    if (world) world->Update(0);
  }
  p.lastStepped = t;
}

void tvPrintBenchmark() {
  const Benchmark& b = P().bench;
  if (b.elapsedMs == 0) return;
  const double average = static_cast<double>(b.frames) / b.elapsedMs * 1000.0;
  char line[128];
  Print("Benchmark results:\n");
  std::snprintf(line, sizeof line, "Frames drawn: %d in %d.%02ds\n", b.frames, b.elapsedMs / 1000,
                (b.elapsedMs % 1000) / 10);
  Print(line);
  std::snprintf(line, sizeof line, "Average framerate: %.3f FPS\n", average);
  Print(line);
  std::snprintf(line, sizeof line, "Worst framerate: %.3f FPS\n", static_cast<double>(b.worst));
  Print(line);
  std::snprintf(line, sizeof line, "Top framerate: %.3f FPS\n", static_cast<double>(b.best));
  Print(line);
}

void tvReplayLoop() {
  RManager* m = M();
  QApp* app = QCurrentApp();
  if (!m || !app || !m->GetReplay()) return;
  Player& p = P();
  RTime* time = m->GetTime();
  const int remembered = time ? time->GetSimTime() : 0;
  p.bench = Benchmark();
  p.bench.measuring = true;
  if (m->GetMusic()) m->GetMusic()->PlayRandom(1);
  p.running = true;
  p.naming = false;
  p.markCount = 0;
  p.seeks = 0;
  tvReplayStartClock();
  if (m->GetRace()) m->GetRace()->SetState(RRace::RUNNING);
  if (m->GetAudio()) m->GetAudio()->SetMasterVolume(m->GetAudio()->GetMasterVolume());
  p.lastStepped = -1;
  p.bench.timer.Restart();
  while (p.running) {
    while (app->ProcessEvent() != 2) {
    }
    if (!p.running) break;
    tvReplayStep();
    if (m->GetScene()) m->GetScene()->Update();
    tvPaint(0);
    if (p.bench.measuring) {
      p.bench.frames++;
      DFPS* fps = m->GetWorldScene() ? m->GetWorldScene()->GetFPSCounter() : nullptr;
      if (fps) {
        fps->AddFrame();
        const float f = fps->GetFPS();
        if (f > 0 && f < p.bench.worst) p.bench.worst = f;
        if (f > p.bench.best) p.bench.best = f;
      }
    }
    if (p.buttonsTimer.IsRunning() && p.buttonsTimer.GetMilliSeconds() >= 2000) {
      p.buttonsTimer.Stop();
      tvShowButtons(false);
    } else if (p.buttonsTimer.IsRunning()) {
      PaintButtons();
    }
    tvSwapBuffers();
    m->UpdateMusic();
  }
  m->GetReplay()->Seek(m->GetReplay()->GetEndTime() - 1);
  if (time) time->AddSimTime(remembered - time->GetSimTime());
  p.naming = false;
}

void tvStartReplay() {
  RManager* m = M();
  if (!m || P().running) return;
  RReplay* r = m->GetReplay();
  if (!r || !r->IsEnabled()) {
    Print("Replay not enabled. Can't replay.\n");
    Print("To enable, set replay.enable to 1 in tovik.ini\n");
    return;
  }
  tvPause();
  if (m->GetForegroundNode()) m->GetForegroundNode()->FadeTo(0);
  if (m->GetRace() && m->GetMainIni())
    m->GetRace()->SetRaceView(m->GetMainIni()->GetInt("stats.race_view", 2));
  QApp* app = QCurrentApp();
  // The race frame must not step the race while the player owns the frames.
  if (app) app->SetIdleProc(nullptr);
  tvReplayLoop();
  if (app) app->SetIdleProc(idleFunc);
}
