/*
 * Plays the recorded race back and exports it as a movie or as numbered images. All state sits in
 * one Player: its clock, speed and offset give the replay time, and tvReplayStep moves the
 * recording, the simulation time and the world from the last stepped moment to that time.
 * tvReplayLoop repeats events, step, paint and swap until an event clears running. Buttons and
 * keys change only the clock or open a typed question, whose answer saves the replay or starts the
 * export. The export seeks frame by frame for the images, then plays once in real time for the
 * sound.
 */
#include "apps/tovik/tvreplay.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apps/tovik/tvframe.h"
#include "apps/tovik/tvgame.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/app/qevent.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qrect.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qtimer.h"
#include "sim/console/rconsole.h"
#include "platform/sound/snddevice.h"
#include "sim/present/qavicreate.h"
#include "sim/present/qsamplesetup.h"
#include "sim/present/qsamplewriter.h"
#include "sim/present/raudio.h"
#include "sim/present/rmusicmanager.h"
#include "sim/race/rmanager.h"
#include "sim/race/rrace.h"
#include "sim/race/rreplay.h"
#include "sim/race/rscene.h"
#include "sim/race/rtime.h"
#include "world/worldforegroundnode.h"
#include "world/worldskidmarknode.h"
#include "world/worldscene.h"
#include "zq/shader/dfps.h"

namespace {

constexpr int kButtons = 11;
constexpr int kEsc = 27;
constexpr int kMaxName = 128;
constexpr int kMinusKey = 189;
// A button's index is also its command number in tvReplayCommand, so the two must be changed
// together.
const char* const kLabels[kButtons] = {"|<", "<<", "<", "Stop", ">", ">>", ">|",
                                       "Rec", "Eject", "Mark", "Movie"};

struct Benchmark {
  QTimer timer;
  int frames = 0;
  // The start values lie beyond real rates, so the first measured one replaces both.
  float worst = 99999, best = 0;
  int elapsedMs = 0;
  bool measuring = false;
};

struct Player {
  // Replay time is clock milliseconds times speed plus offset; a change of one of them must keep
  // the other two in step.
  QTimer clock;
  float speed = 1;
  int offset = 0;
  // Runs while the buttons are on the screen and is stopped when they are hidden.
  QTimer buttonsTimer;
  // Valid only up to markCount; clearing the marks resets the count and leaves the old times here.
  int marks[2] = {0, 0};
  int markCount = 0;
  int currentTime = 0;
  // The replay time the world was last brought to, or -1 when the next step is to begin at the
  // current time.
  int lastStepped = -1;
  QRect buttons[kButtons];
  bool running = false;
  // A typed answer: a replay name, or the export's frequency.
  enum { ASK_NONE, ASK_NAME, ASK_FREQUENCY } asking = ASK_NONE;
  bool exportVideo = false;
  bool exporting = false;
  // Holds the typed text of either question, so asking for a frequency overwrites a replay name.
  // The extra byte is for the closing zero.
  char name[kMaxName + 1] = "test";
  int seeks = 0;
  Benchmark bench;
};

// Created at the first call and kept until the program ends.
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

// Speeds are floats, so they are compared with a tolerance of a thousandth.
bool Near(float a, float b) {
  return std::fabs(a - b) < 0.001f;
}

// Only the offset is limited, which is enough when the speed is 0 and the time equals the offset.
// Without a replay it stays as it is.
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
  // With gaps of 3, the eleven buttons span x 180 to 562 on one screen and 330 to 470 on three,
  // before scaling.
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
  if (P().asking != Player::ASK_NONE) {
    // The longer prompt takes 33 characters with its separator, cursor and closing zero, so a name
    // of full length still fits.
    char line[kMaxName + 40];
    std::snprintf(line, sizeof line, "%s: %s_",
                  P().asking == Player::ASK_NAME ? "Enter replay name" : "Enter movie frequency (in Hz)",
                  P().name);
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
  // The low 16 bits are the key itself; modifiers such as Shift lie above them and are looked at
  // separately.
  const int key = code & 0xFFFF;
  const size_t n = std::strlen(p.name);
  const bool frequency = p.asking == Player::ASK_FREQUENCY;
  if (key == kEsc) {
    p.asking = Player::ASK_NONE;
  } else if (key == 13) {
    // The question is closed before the answer is used, since the export runs its whole course
    // inside this call.
    p.asking = Player::ASK_NONE;
    if (!frequency) {
      tvSaveReplayAs(p.name);
    } else if (std::atof(p.name) < 0.1) {
      p.asking = Player::ASK_FREQUENCY;  // asked again
    } else {
      tvExportReplayAt(p.exportVideo, std::atof(p.name));
    }
  } else if (key == 8) {
    if (n > 0) p.name[n - 1] = 0;
  } else if (frequency) {
    // A frequency takes digits and points, at most 16 characters; key code 190 is entered as a
    // point.
    if (((key >= '0' && key <= '9') || key == '.' || key == 190) && n < 16) {
      p.name[n] = key == 190 ? '.' : static_cast<char>(key);
      p.name[n + 1] = 0;
    }
  } else if ((NameChar(key) || key == kMinusKey) && n < kMaxName) {
    // Letters arrive as upper-case key codes; Shift gives the capital.
    char c = static_cast<char>(key);
    // A plain A key arrives as 'A' and becomes 'a'; with Shift it stays 'A'.
    if (c >= 'A' && c <= 'Z' && !(code & QKEY_SHIFT)) c = static_cast<char>(c - 'A' + 'a');
    if (key == kMinusKey) c = (code & QKEY_SHIFT) ? '_' : '-';
    p.name[n] = c;
    p.name[n + 1] = 0;
  }
}

}  // namespace

// Also true during an export started outside the player, which sets running for its duration.
bool tvIsReplayRunning() {
  return P().running;
}

// At speed -1 with offset 5000, 1200 ms on the clock give 3800. At speed 0 the result is the
// offset, whatever the clock shows.
int tvReplayGetTime() {
  Player& p = P();
  return static_cast<int>(static_cast<float>(p.clock.GetMilliSeconds()) * p.speed) + p.offset;
}

void tvReplaySetTime(int t) {
  Player& p = P();
  // The clock starts again from zero, so the time is exactly t now; the speed is kept.
  p.offset = t;
  p.clock.Restart();
}

void tvReplaySetSpeed(float s) {
  Player& p = P();
  // The time reached at the old speed is put into the offset before clock and speed change, or the
  // replay would jump. Offset 1000 and 500 ms at speed 2 give offset 2000, and the new speed
  // counts on from there.
  p.offset = tvReplayGetTime();
  p.clock.Reset();
  p.clock.Start();
  p.speed = s;
}

float tvReplayGetSpeed() {
  return P().speed;
}

void tvReplayAdvanceClock(int ms) {
  // The added milliseconds are scaled like real ones: 100 at speed 2 move the replay by 200.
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
  // Switches between normal speed and a tenth of it; from a stop or another speed it goes to
  // normal.
  tvReplaySetSpeed(Near(P().speed, 1) ? 0.1f : 1.0f);
}

void tvReplayStop() {
  // Speed 0 first moves the reached time into the offset, which can then be brought back within
  // the recording.
  tvReplaySetSpeed(0);
  P().clock.Stop();
  ClampOffset();
}

void tvReplayRewind() {
  const float s = P().speed;
  // While stopped, each call goes back 100 ms and stays stopped. Running backwards at a whole
  // speed, each call adds one: -1, -2 and so on down to -10, where it stays. Forward or slow
  // motion turns to -1.
  if (Near(s, 0)) {
    P().offset -= 100;
    tvReplayStop();
  } else if (s <= -0.999f && s >= -8.001f && Near(s, std::round(s))) {
    tvReplaySetSpeed(std::round(s) - 1);
  } else if (Near(s, -9) || Near(s, -10)) {
    tvReplaySetSpeed(-10);
  } else {
    tvReplaySetSpeed(-1);
    // Going backwards, the marks laid ahead of the cars would stay: they go.
    RManager* m = M();
    if (m && m->GetSkidNode()) m->GetSkidNode()->Clear();
  }
}

void tvReplayFastForward() {
  const float s = P().speed;
  // The mirror of rewinding: 100 ms ahead while stopped, otherwise 1, 2 and so on up to 10. Slow
  // motion and backward play go to 1.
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

// The first call sets the start, the second the end, the third clears both. The second may lie
// before the first; the export sorts them.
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
  // Only opens the question with "test" filled in; TypeName calls tvSaveReplayAs when Enter is
  // pressed.
  P().asking = Player::ASK_NAME;
  std::snprintf(P().name, sizeof P().name, "%s", "test");
}

bool tvSaveReplayAs(const char* name) {
  RReplay* r = Replay();
  const size_t n = name ? std::strlen(name) : 0;
  // Dots and slashes are refused, so the name cannot lead out of data/replays, and 128 characters
  // fit the path buffer with its folder and ending. The check comes before the one for a replay,
  // so a bad name is reported even without one.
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
    // The parent folder has to exist before the inner one can be made.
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
  // Leaves by a queued Esc, so the event handler ends the player as it does for the real key.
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
      tvExportReplay(true);
      break;
    default:
      break;  // ">|" has no action
  }
}

// Answers false in every case. The order of the checks decides who gets a key: a running export
// first, then an open question, then the player's own keys.
bool tvReplayHandleEvent(const QEvent* e) {
  Player& p = P();
  if (!e || !p.running) return false;
  // While the player runs, an event of whatever type brings the buttons back and restarts their
  // two seconds.
  if (!p.buttonsTimer.IsRunning()) tvShowButtons(true);
  p.buttonsTimer.Restart();
  if (e->type == QEVENT_BUTTON_PRESS) {
    for (int i = 0; i < kButtons; i++) {
      const QRect& r = p.buttons[i];
      // The right and bottom edges are outside the button, so a click in the gap between two
      // buttons runs nothing.
      if (e->x >= r.x && e->x < r.x + r.width && e->y >= r.y && e->y < r.y + r.height) tvReplayCommand(i);
    }
    return false;
  }
  if (e->type != QEVENT_KEY_PRESS) return false;
  if (p.exporting) {
    // Esc breaks the export off (the player stays).
    if (e->type == QEVENT_KEY_PRESS && e->code == kEsc) p.running = false;
    return false;
  }
  if (p.asking != Player::ASK_NONE) {
    TypeName(e->code);
    return false;
  }
  // The whole code is compared, modifiers included: X asks for a movie and Shift+X for images,
  // while Shift with another of these letters does nothing.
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
      tvReplayCommand(10);
      break;
    case 'X' | QKEY_SHIFT:
      tvExportReplay(false);  // numbered images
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
  // The time is moved by the difference, which is negative when playing backwards: from 5000 to
  // 4990 it adds -10.
  if (RTime* time = m->GetTime()) time->AddSimTime(t - time->GetSimTime());
}

void tvReplayResetStep() {
  // The next step then takes the current time as its start and does not catch up from an older
  // one.
  P().lastStepped = -1;
}

int tvReplayGetSeekCount() {
  return P().seeks;
}

// Up to 1000 ms are walked one by one, so the world gets every millisecond in the direction of
// play. A 20 ms frame at speed 2 makes 40 seeks.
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
      // A failed seek stops the clock. The first one also ends the measurement and prints it;
      // later ones find measuring cleared.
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
    // A longer jump is one seek, and the world is updated with no time passed.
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
  // No measured time means nothing to print, and it would be a division by zero below.
  if (b.elapsedMs == 0) return;
  const double average = static_cast<double>(b.frames) / b.elapsedMs * 1000.0;
  char line[128];
  Print("Benchmark results:\n");
  // Hundredths are cut off, not rounded: 12345 ms print as 12.34s. With 600 frames the average is
  // 48.603.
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
  // Stepping moves the simulation time, so the race's own is kept here and put back at the end.
  const int remembered = time ? time->GetSimTime() : 0;
  p.bench = Benchmark();
  p.bench.measuring = true;
  if (m->GetMusic()) m->GetMusic()->PlayRandom(1);
  p.running = true;
  p.asking = Player::ASK_NONE;
  p.markCount = 0;
  p.seeks = 0;
  tvReplayStartClock();
  if (m->GetRace()) m->GetRace()->SetState(RRace::RUNNING);
  if (m->GetAudio()) m->GetAudio()->SetMasterVolume(m->GetAudio()->GetMasterVolume());
  p.lastStepped = -1;
  p.bench.timer.Restart();
  while (p.running) {
    // Events are taken until ProcessEvent answers 2, so all input is handled before the frame is
    // stepped.
    while (app->ProcessEvent() != 2) {
    }
    // After Esc no further frame is stepped or drawn.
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
        // A rate of 0 is left out, or it would stay the worst for good.
        if (f > 0 && f < p.bench.worst) p.bench.worst = f;
        if (f > p.bench.best) p.bench.best = f;
      }
    }
    // The buttons go after 2000 ms without an event. Until then they are drawn over the finished
    // picture, before the swap.
    if (p.buttonsTimer.IsRunning() && p.buttonsTimer.GetMilliSeconds() >= 2000) {
      p.buttonsTimer.Stop();
      tvShowButtons(false);
    } else if (p.buttonsTimer.IsRunning()) {
      PaintButtons();
    }
    tvSwapBuffers();
    m->UpdateMusic();
  }
  WorldSkidmarkNode* skids = m->GetSkidNode();
  // Strips are ended before and after the jump, so none runs across it. The seek puts the replay
  // at the last millisecond of the recording.
  if (skids) skids->EndAllStrips();
  m->GetReplay()->Seek(m->GetReplay()->GetEndTime() - 1);
  if (skids) skids->EndAllStrips();
  if (time) time->AddSimTime(remembered - time->GetSimTime());
  p.asking = Player::ASK_NONE;
}

// Blocks until the player is left. A call while it already runs is ignored.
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

// The export.

namespace {

void ToWav(const float* mix, int frames, void* user) {
  // A frame of the mix holds two floats, left and right: 512 frames are 1024 values, matching the
  // writer's two channels.
  static_cast<QSampleWriter*>(user)->WriteFloats(mix, frames * 2);
}

// The window's back buffer, read before its swap (the front buffer is not dependable
// offscreen), into a 32-bit bitmap of the window's size.
bool Grab(QBitMap* bm) {
  QApp* app = QCurrentApp();
  QShell* shell = app ? app->GetShell() : nullptr;
  QXWindow* window = shell ? shell->GetXWindow() : nullptr;
  QGLContext* context = window ? window->GetGLContext() : nullptr;
  if (!context || !bm->GetBuffer()) return false;
  context->ReadBuffer(GL_BACK);
  // Rows are read without padding between them, as the 4-byte pixels follow each other in the
  // buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, bm->GetWidth(), bm->GetHeight(), GL_RGBA, GL_UNSIGNED_BYTE, bm->GetBuffer());
  // The alpha read from the window is replaced, so the images are opaque.
  bm->SetAlpha(255);
  return true;
}

// One application event; false when it left the player (Esc), which stays in the player.
bool KeepExporting(QApp* app) {
  app->ProcessEvent();
  if (P().running) return true;
  // Esc clears running in tvReplayHandleEvent, which ignores events unless it is set; set again,
  // the player goes on and a later Esc is still noticed.
  P().running = true;
  return false;
}

}  // namespace

bool tvIsExportRunning() {
  return P().exporting;
}

// Stops the replay and asks for the frequency, with 15 filled in; Enter in TypeName starts the
// export itself.
void tvExportReplay(bool video) {
  tvReplayStop();
  Player& p = P();
  p.exportVideo = video;
  p.asking = Player::ASK_FREQUENCY;
  std::snprintf(p.name, sizeof p.name, "%s", "15");
}

// Returns the number of images written, 0 when it could not start. It blocks until images and
// sound are done, drawing its own frames.
int tvExportReplayAt(bool video, double frequency) {
  RManager* m = M();
  RReplay* r = Replay();
  QApp* app = QCurrentApp();
  QShell* shell = app ? app->GetShell() : nullptr;
  QXWindow* window = shell ? shell->GetXWindow() : nullptr;
  // Written as a negation so that a frequency that is not a number is refused too.
  if (!m || !r || !window || !(frequency >= 0.1)) return 0;
  Player& p = P();
  tvReplayStop();
  // A single mark is ignored and the whole recording is exported.
  const bool marked = p.markCount == 2;
  const int start = marked ? std::min(p.marks[0], p.marks[1]) : r->GetStartTime();
  const int end = marked ? std::max(p.marks[0], p.marks[1]) : r->GetEndTime();
  // Frame n lies at start + n x interval, each time from the exact interval (a 30 Hz export
  // does not drift by a third of a millisecond a frame).
  const double interval = 1000.0 / frequency;
  const int width = window->GetWidth(), height = window->GetHeight();
  std::unique_ptr<QAVICreate> avi;
  if (video) {
    char codec[32];
    m->GetMainIni()->GetString("replay.export_codec", codec, "rawvideo");
    avi = std::make_unique<QAVICreate>("replay.avi", width, height, frequency, codec);
    if (!avi->Init()) {
      qwarn("Replay export: can't init AVI engine: %s", avi->GetError().c_str());
      char line[512];
      std::snprintf(line, sizeof line, "Can't init AVI engine: %s\n", avi->GetError().c_str());
      Print(line);
      // Nothing has been changed in the player's flags yet, so there is nothing to put back.
      return 0;
    }
  }
  QBitMap bitmap(32, width, height);
  p.exporting = true;
  // Outside the player (a console or a test) the export still stops at Esc.
  const bool inPlayer = p.running;
  p.running = true;
  if (!video) {
    if (!QIsDir("data")) QMakeDir("data");
    if (!QIsDir("data/dump")) QMakeDir("data/dump");
  }
  // The images.
  int n = 0;
  p.lastStepped = start;
  for (;; n++) {
    // At 15 Hz and start 0 the frames lie at 0, 66, 133 and 200.
    const int t = start + static_cast<int>(n * interval);
    if (t > end || !r->Seek(t)) break;
    tvReplaySetSceneTime(t);
    if (m->GetScene()) m->GetScene()->Update();
    tvPaint(1);
    // The picture must be taken between painting and swapping.
    const bool grabbed = Grab(&bitmap);
    tvSwapBuffers();
    if (!grabbed) break;
    bool written;
    if (video) {
      written = avi->AddFrame(bitmap);
    } else {
      char name[64];
      std::snprintf(name, sizeof name, "data/dump/replay%05d.tga", n);
      written = bitmap.WriteTGA(name, QBitMap::TGA_32);
    }
    if (!written) {
      Print("Replay export: a frame could not be written.\n");
      break;
    }
    if (!KeepExporting(app)) {
      // This frame is already written, so it counts although the loop's own increment is skipped;
      // after a failed grab or write it is not counted.
      n++;
      break;
    }
  }
  // The sound, in real time, through the tap on the mix.
  SndDevice* device = QSampleDevice();
  bool sound = false;
  if (device && device->IsTapped()) {
    Print("Adding audio pass\n");
    QSampleWriter wav("replay.wav", 0, 44100, 16, 2);
    if (wav.IsOpen()) {
      device->SetMixTap(ToWav, &wav);
      p.lastStepped = start;
      // Time first, then speed: the pass starts at the first exported moment and runs at normal
      // speed, so the recorded mix lasts as long as the images.
      tvReplaySetTime(start);
      tvReplaySetSpeed(1);
      int eta = -1;
      while (p.lastStepped < end) {
        const int left = (end - p.lastStepped) / 1000;
        // The remaining time is printed only when its whole seconds change, not each frame.
        if (left != eta) {
          eta = left;
          char line[64];
          std::snprintf(line, sizeof line, "Audio pass; ETA %ds\n", left);
          Print(line);
        }
        bool stop = false;
        while (QEventPending() && !stop)
          stop = !KeepExporting(app);
        if (stop) break;
        tvReplayStep();
        if (m->GetScene()) m->GetScene()->Update();
        tvPaint(0);
        tvSwapBuffers();
        m->UpdateMusic();
        QSampleUpdate();
        if (Near(p.speed, 0)) break;  // the end of the recording stopped the clock
      }
      // The tap holds a pointer to the local writer, so it is removed before the file is closed
      // and the writer goes.
      device->SetMixTap(nullptr, nullptr);
      sound = wav.Close();
      tvReplayStop();
    }
  } else {
    Print("The sound is not recorded: set audio.record_mix to 1 to record it.\n");
  }
  if (avi) {
    // The sound is added only from a WAV file that was closed without error, and before the movie
    // itself is closed.
    if (sound && !avi->AddWAV("replay.wav")) Print("Replay export: the sound could not be added.\n");
    if (!avi->Close()) Print("Replay export: the movie could not be finished.\n");
  }
  p.exporting = false;
  // Inside the player the loop goes on after the export; elsewhere running becomes false again.
  p.running = inPlayer;
  return n;
}
