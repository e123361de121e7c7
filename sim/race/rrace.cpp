/*
 * Takes a session through its states, from waiting for the cars through the start lights and the
 * race to the fade-out, and keeps the grid, the running order and the standings. Update sorts the
 * cars, deals with a focus car in trouble and lets OKForNextSession move the state on, mostly by
 * comparing the simulation time with stopTime. That field is in turn the end of the start scene,
 * of the race and of the cooldown, so its meaning depends on state. OnLap and OnTimeline bring in
 * the crossings, and OnLap can wave the finish flag between two updates.
 */
#include "sim/race/rrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "naxo/app/qglcontext.h"
#include "naxo/app/qimage.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qlanguage.h"
#include "naxo/core/qsystem.h"
#include "sim/console/rconsole.h"
#include "sim/net/rmessage.h"
#include "sim/net/rmultiview.h"
#include "sim/net/rnetwork.h"
#include "sim/race/rlog.h"
#include "sim/race/rlogstats.h"
#include "sim/race/rmanager.h"
#include "sim/race/rscene.h"
#include "sim/race/rstopwatch.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rcar.h"
#include "world/worldforegroundnode.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/dtexture.h"

namespace {

RManager* Manager() {
  return RManager::GetInstance();
}

// Without an ini the default is returned, so a race can be built from defaults alone.
int IniInt(const QInfo* ini, const char* key, int def) {
  return ini ? ini->GetInt(key, def) : def;
}

float IniFloat(const QInfo* ini, const char* key, float def) {
  return ini ? ini->GetFloat(key, def) : def;
}

// A texture of an image file; null without a GL context or when the file cannot be read.
DTexture* LoadTexture(const char* path) {
  if (!QCurrentGLContext() || !QFileExists(path)) return nullptr;
  QImage image(path);
  if (!image.IsRead()) return nullptr;
  auto* t = new DBitMapTexture(&image);
  // This reference is the one that Release gives back with Detach.
  t->Attach();
  return t;
}

// The pointer is taken by reference and set to null, so releasing twice does nothing the second
// time.
void Release(DTexture*& t) {
  if (t) t->Detach();
  t = nullptr;
}

}  // namespace

RRace::RRace(const QInfo* ini) {
  for (int i = 0; i < kMaxCars; i++) {
    runningOrder[i] = lapOrder[i] = -1;
    aiPerformance[i] = 1.0f;
  }
  qualifyStandings.Clear();
  raceStandings.Clear();
  // The timer has to exist before Reset, which stops it without a test. ReadSettings also comes
  // before Reset, which copies the view settings.
  lightsTimer = std::make_unique<RStopwatch>();
  ReadSettings(ini);
  Reset();
  LoadImages();
}

RRace::~RRace() {
  if (RManager* m = Manager()) {
    if (m->GetStatsLog()) {
      m->GetStatsLog()->SessionEnd();
      m->GetStatsLog()->EventEnd();
    }
  }
  ReleaseImages();
}

void RRace::ReadSettings(const QInfo* ini) {
  // The countdown and the cooldowns are whole seconds in the ini and milliseconds here. The start
  // scene is read as a float, so 0.5 gives 500 ms.
  countdownStart = IniInt(ini, "race.countdown_start", 999) * 1000;
  qualifyCooldown = IniInt(ini, "race.cooldown_time", 0) * 1000;
  raceCooldown = IniInt(ini, "race.cooldown_time_race", 0) * 1000;
  startSceneTime = static_cast<int>(IniFloat(ini, "race.startscene_time", 1.0f) * 1000.0f);
  if (IniInt(ini, "race.show_start_numbers", 0)) flags |= FLAG_START_NUMBERS;
  if (IniInt(ini, "race.show_start_lights", 1)) flags |= FLAG_START_LIGHTS;
  if (IniInt(ini, "stats.show_wrong_direction", 1)) flags |= FLAG_WRONG_DIRECTION;
  timePerLight = IniInt(ini, "race.time_per_light", 1000);
  // A quick start overrides the two times read above: 1 ms per light and no start scene.
  if (IniInt(ini, "race.quickstart", 0)) {
    timePerLight = 1;
    startSceneTime = 0;
  }
  if (IniInt(ini, "race.disengage_at_race_end", 1))
    flags |= FLAG_DISENGAGE_AT_END;
  else
    flags &= ~FLAG_DISENGAGE_AT_END;
  racingClass = IniInt(ini, "race.racing_class", 0);
  if (ini) {
    int rect[4] = {0, 0, 0, 0};
    char text[64];
    ini->GetString("stats.flag_pos", text, "");
    // The rectangle is taken only when all four numbers are there and the third is not 0;
    // otherwise flagRect keeps its value.
    if (text[0] && std::sscanf(text, "%d %d %d %d", &rect[0], &rect[1], &rect[2], &rect[3]) == 4 &&
        rect[2] != 0)
      std::memcpy(flagRect, rect, sizeof rect);
  }
  lightsY = IniInt(ini, "stats.lights_y", 50);
  standingsAlphaScale = IniFloat(ini, "stats.standings_alpha_scale", 1.0f);
  eventType = IniInt(ini, "race.event_type", 2);
  raceLaps = IniInt(ini, "race.laps", 0);
  raceMaxTime = IniInt(ini, "race.max_time_race", 0);
  qualifyLaps = IniInt(ini, "race.qualify_laps", 0);
  qualifyTime = IniInt(ini, "race.qualify_time", 0);
  autoReturnDelay = IniInt(ini, "race.auto_return_time", 0);
  ranking0 = IniInt(ini, "race.ranking", 0);
  qualifyRanking = IniInt(ini, "race.qualify_ranking", 0);
  problemFade = IniFloat(ini, "fx.problem_fade", 0.2f);
  raceViewSetting = IniInt(ini, "stats.race_view", 2);
  raceViewsSetting = IniInt(ini, "stats.max_race_view", 7);
  FillAIPerformance(ini);
}

void RRace::FillAIPerformance(const QInfo* ini) {
  // The values are set back first, because the list may be shorter than on an earlier call.
  for (float& p : aiPerformance)
    p = 1.0f;
  if (!ini) return;
  char text[1024];
  ini->GetString("race.ai.performance", text, "");
  const char* p = text;
  for (int i = 0; i < kMaxCars; i++) {
    char* end = nullptr;
    const float v = std::strtof(p, &end);
    // No number was read, so the list is at its end and the remaining cars keep 1.0.
    if (end == p) break;
    p = end;
    while (*p == ' ' || *p == ',' || *p == '\t')
      p++;
    if (v == 0.0f) {
      tvWarning("0.0 ai performance (car %d) not allowed, defaulting to 1.0", i + 1);
      // A zero still uses up its place in the list: "0.9, 0, 1.1" gives the first three cars 0.9,
      // 1.0 and 1.1.
      continue;
    }
    aiPerformance[i] = v;
  }
}

void RRace::LoadImages() {
  // The picture is read here without a texture, so the check also works without a GL context,
  // where LoadTexture returns null. The other pictures may be missing and then stay null.
  QImage image("data/images/race.tga");
  raceImageRead = image.IsRead();
  if (!raceImageRead) qfatal("Can't read race images. Sure you didn't just install a patch?");
  racePicture = LoadTexture("data/images/race.tga");
  carFlagPicture[0] = LoadTexture("data/images/flag_carproblem.tga");
  carFlagPicture[1] = LoadTexture("data/images/flag_disqualify.tga");
  carFlagPicture[2] = LoadTexture("data/images/flag_wrongdir.tga");
  standingsPicture = LoadTexture("data/images/standings.tga");
  // The horns play through the sound system once it takes samples; a missing low horn
  // silences both.
  if (QFileExists("data/audio/horn_lo.wav")) {
    hornLow = "data/audio/horn_lo.wav";
    hornHigh = "data/audio/horn_hi.wav";
  }
  SetLights(0);
}

void RRace::ReleaseImages() {
  Release(racePicture);
  for (DTexture*& t : carFlagPicture)
    Release(t);
  Release(standingsPicture);
}

void RRace::SetLightsStopwatch(std::unique_ptr<RStopwatch> sw) {
  // A null stopwatch is ignored, since the rest of the class uses lightsTimer without a test.
  if (sw) lightsTimer = std::move(sw);
}

// Services of the manager.

void RRace::Print(const char* fmt, ...) const {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  RManager* m = Manager();
  // The text goes through "%s", so a percent sign that came in with an argument is not formatted
  // again. Texts over 511 characters are cut.
  if (m && m->GetConsole()) m->GetConsole()->Printf("%s", text);
}

namespace {
// A locale text with its numbers: each "%d" takes the next value, "%%" is a percent sign, and
// any other '%' stays as it is, so a text from a file can never format more than it is given.
std::string FormatNumbers(const char* format, const int* values, int n) {
  std::string out;
  int used = 0;
  for (const char* p = format; *p; p++) {
    // With the values 3 and 8, "%d/%d" becomes "3/8". Once the values are used up, a further "%d"
    // is copied as it stands.
    if (p[0] == '%' && p[1] == 'd' && used < n) {
      out += std::to_string(values[used++]);
      p++;
    } else if (p[0] == '%' && p[1] == '%') {
      out += '%';
      p++;
    } else {
      out += *p;
    }
  }
  return out;
}
}  // namespace

void RRace::ShowInfo(const char* key, int value) const {
  RManager* m = Manager();
  if (!m) return;
  // The key itself is the text when there is no language or no entry for it.
  const char* format = m->GetLanguage() ? m->GetLanguage()->GetStr(key, key) : key;
  m->SetInfoText(FormatNumbers(format, &value, 1).c_str());
}

void RRace::ClearInfo() const {
  if (RManager* m = Manager()) m->SetInfoText("");
}

int RRace::Now() const {
  RManager* m = Manager();
  return m && m->GetTime() ? m->GetTime()->GetSimTime() : 0;
}

RScene* RRace::Scene() const {
  RManager* m = Manager();
  return m ? m->GetScene() : nullptr;
}

bool RRace::IsServer() const {
  RManager* m = Manager();
  return m && m->IsRaceServer();
}

bool RRace::IsSlave() const {
  RManager* m = Manager();
  return m && m->IsMultiviewSlave();
}

bool RRace::IsPointToPoint() const {
  RManager* m = Manager();
  return m && m->GetTrack() && (m->GetTrack()->GetFlags() & RTrack::FLAG_POINT_TO_POINT);
}

float RRace::TrackLength() const {
  RManager* m = Manager();
  return m && m->GetTrack() ? m->GetTrack()->GetTrackLength() : 0.0f;
}

// Sessions.

void RRace::Reset() {
  splitStamp = splitShowUntil = splitTime = 0;
  splitDifference = kNoDifference;
  raceStart = 0;
  autoReturnTime = 0;
  lightsTimer->Stop();
  lightsTimer->Reset();
  // OnLap lowers this as the first car to complete each lap comes round, so it has to start at the
  // full distance; SetSession therefore sets laps before the reset.
  leaderLapsToGo = laps;
  state = WAIT_FOR_CARS;
  currentLight = 0;
  finishedCount = 0;
  // The ranking and the running order are emptied here, while the grid and the standings stay, as
  // the next session builds on them.
  for (int i = 0; i < kMaxCars; i++) {
    ranking[i] = Ranking();
    runningOrder[i] = -1;
  }
  splitRefCar = splitRefLap = 0;
  raceView = raceViewSetting;
  raceViews = raceViewsSetting;
  if (raceViews < 1) {
    tvWarning("stats.max_race_view cannot be <1; set to 1");
    raceViews = 1;
  }
  ClearInfo();
  char line[64];
  std::snprintf(line, sizeof line, "--- Session started (%s) ---", GetSessionName(sessionType));
  tvLapLog(line);
}

void RRace::StartEvent() {
  if (RManager* m = Manager())
    if (m->GetStatsLog())
      m->GetStatsLog()->EventStart("Tovik_server",
                                   m->GetTrack() ? m->GetTrack()->GetName().cstr() : "",
                                   "Grand_Prix", 1);
  // A limit on either laps or time is enough for the event to open with qualifying; with neither
  // it goes straight to the race.
  SetSession((qualifyLaps != 0 || qualifyTime != 0) ? SESSION_QUALIFY : SESSION_RACE);
}

void RRace::SetSession(int type) {
  sessionType = type;
  if (type == SESSION_QUALIFY) {
    laps = qualifyLaps;
    timeLimit = qualifyTime * 1000;
  } else {
    // In a race, 0 laps means no lap limit and is replaced by kNoLimitLaps.
    laps = raceLaps == 0 ? kNoLimitLaps : raceLaps;
    timeLimit = raceMaxTime * 1000;
    // The grid is reordered only when qualifying left standings; otherwise the cars keep their
    // slots.
    if (qualifyStandings.GetCount() > 0) ShuffleGrid();
  }
  if (RManager* m = Manager())
    if (m->GetStatsLog())
      m->GetStatsLog()->SessionStart(type == SESSION_QUALIFY ? "QUALIFY" : "RACE", 10000, 0);
  if (RManager* m = Manager())
    m->ResetRace();
  else
    Reset();
}

void RRace::NextSession() {
  // The known grid belongs to the session that ends here. A later qualifying session has to wait
  // for a new SetNextGrid before it may end.
  flags &= ~FLAG_NEXT_GRID_KNOWN;
  // A race follows qualifying when it has a limit on laps or time. In the other cases the event is
  // over and the manager is told to leave the race.
  if (sessionType == SESSION_QUALIFY && (raceLaps != 0 || raceMaxTime != 0)) {
    SetSession(SESSION_RACE);
    return;
  }
  RManager* m = Manager();
  if (m) m->SetExitRace(true);
  if (!IsSlave()) Print("Stop MV slaves\n");
}

bool RRace::MayEndSession() const {
  // A race may end at once, but qualifying waits until SetNextGrid has delivered the grid for the
  // race.
  return sessionType == SESSION_RACE || (flags & FLAG_NEXT_GRID_KNOWN);
}

const char* RRace::GetStateName(int s) {
  static const char* const kNames[] = {"Wait for cars", "Start scene", "Start lights",
                                       "Running",       "Finish flag", "All cars finished",
                                       "Fading out",    "Inactive"};
  return s >= 0 && s <= 7 ? kNames[s] : "<?racestate?>";
}

const char* RRace::GetSessionName(int type) {
  return type == SESSION_RACE ? "Race" : type == SESSION_QUALIFY ? "Qualify" : "<?sessionType?>";
}

void RRace::Update() {
  UpdatePositions();
  CheckCarProblems();
  OKForNextSession();
  // This comes last because it may reset the race, so no other step of the update runs on a race
  // just reset.
  CheckAutoReturn();
}

void RRace::OKForNextSession() {
  const int now = Now();
  switch (state) {
    case WAIT_FOR_CARS:
      if (AllCarsReady()) {
        Print("Begin Start scene!\n");
        BeginStartScene();
      }
      break;
    case START_SCENE:
      // The server alone ends the start scene by time. Elsewhere the state stays as it is until
      // StartLights is called.
      if (IsServer() && now >= stopTime) TriggerLightsOnClients();
      break;
    case RUNNING:
      // A stopTime of 0 means no time limit, and the race then ends by laps.
      if (stopTime == 0) break;
      if (now >= stopTime) {
        // In a race this sets FINISH_FLAG and the next call goes straight on to ALL_FINISHED,
        // without waiting for cars still on the track. In qualifying the first call has already
        // done both, and the second just prints a line.
        WaveFinishFlag();
        AllCarsFinished();
      } else if (stopTime - now < countdownStart) {
        // Rounded up to whole seconds: 2001 to 3000 ms left show 3, and the last millisecond still
        // shows 1.
        ShowInfo(sessionType == SESSION_QUALIFY ? "racing.race_ends_qual" : "racing.race_ends",
                 (stopTime - now + 999) / 1000);
      }
      break;
    case FINISH_FLAG:
      if (AllCarsDone()) AllCarsFinished();
      break;
    case ALL_FINISHED:
      // AllCarsFinished has set stopTime anew, so here it is the end of the cooldown.
      if (stopTime != 0 && now >= stopTime) StartFadeOut();
      break;
    case FADING_OUT: {
      RManager* m = Manager();
      const WorldForegroundNode* fade = m ? m->GetForegroundNode() : nullptr;
      // Without a foreground node there is nothing to wait for, so the fade counts as complete.
      const float level = fade ? fade->GetLevel() : 1.0f;
      if (level >= 0.99f) {
        const bool may = MayEndSession();
        Print("OKForNextSession: %d\n", may ? 1 : 0);
        if (may) {
          // The state is set before NextSession, which can reset the race to WAIT_FOR_CARS; set
          // afterwards, INACTIVE would overwrite that. While the session may not end, the state
          // stays FADING_OUT and the test is repeated at the next update.
          state = INACTIVE;
          NextSession();
        }
      }
      break;
    }
    default:
      break;
  }
}

void RRace::BeginStartScene() {
  state = START_SCENE;
  stopTime = Now() + startSceneTime;
  RManager* m = Manager();
  const QInfo* ini = m ? m->GetMainIni() : nullptr;
  // With a splash time or a splash fade set in the ini, no fade is started here.
  const bool splash =
      IniFloat(ini, "splash.time", 0.0f) != 0.0f || IniFloat(ini, "splash.fade_time", 0.0f) != 0.0f;
  if (m && !IsSlave() && !splash && m->GetForegroundNode()) {
    // The level jumps to 1 and then moves to 0, so the picture fades in from whatever was there
    // before.
    m->GetForegroundNode()->SetFade(1.0f);
    m->GetForegroundNode()->FadeTo(0.0f);
  }
}

void RRace::StartLights() {
  // A second call while the lights run does nothing, so a repeated trigger cannot restart their
  // timer.
  if (state == START_LIGHTS || lightsTimer->IsRunning()) return;
  lightsTimer->Reset();
  lightsTimer->Start();
  currentLight = 0;
  state = START_LIGHTS;
}

void RRace::TriggerLightsOnClients() {
  RManager* m = Manager();
  if (!m) return;
  // Sent unreliably, so ten times; the server's own race starts at once as well.
  RNetwork* network = m->GetNetwork();
  if (network && network->IsEnabled() && network->IsServer())
    for (int i = 0; i < 10; i++)
      network->GetMessageHandler()->OutCommand("trigger lights", false);
  m->RunRaceCommand("trigger lights");
}

void RRace::RaceStarted() {
  state = RUNNING;
  const int now = Now();
  raceStart = now;
  // The limit counts from the moment of the start, not from the loading of the session; 0 keeps
  // the race without one.
  stopTime = timeLimit ? now + timeLimit : 0;
  RScene* scene = Scene();
  if (scene && scene->GetFocusCar() && IsPointToPoint())
    scene->CrossTimeline(scene->GetFocusCar(), -1);
  Print("#race_started\n");
}

void RRace::WaveFinishFlag() {
  // The enum's order matters here: states after RUNNING compare greater, so the flag is waved once
  // per session and later calls just print a line.
  if (state > RUNNING) {
    Print("WaveFinishFlag: already beyond finish flag\n");
    return;
  }
  state = FINISH_FLAG;
  Print("Finish flag waved\n");
  // Qualifying ends with the flag. In a race the state stays FINISH_FLAG while OnLap marks the
  // cars as they cross the line.
  if (sessionType == SESSION_QUALIFY) AllCarsFinished();
}

bool RRace::AllCarsDone() const {
  RScene* scene = Scene();
  if (!scene) return true;
  for (int i = 0; i < scene->GetCarCount(); i++) {
    const RCar* car = scene->GetCar(i);
    // A disqualified car counts as done, as it would otherwise hold up the end of the race.
    // Without a scene, or with no cars in it, the answer is true.
    if (!(car->GetFlags() & RCar::FINISHED) && !(car->GetRaceFlags() & RCar::RACE_DISQUALIFIED))
      return false;
  }
  return true;
}

void RRace::AllCarsFinished() {
  if (state >= ALL_FINISHED) {
    Print("AllCarsFinished; all car finished already\n");
    return;
  }
  Print("All cars finished.\n");
  state = ALL_FINISHED;
  ClearInfo();
  // The sort has to come before the grid is built below, which reads the qualifying standings in
  // order.
  SortStandings();
  raceView = 4;
  const int now = Now();
  if (sessionType == SESSION_QUALIFY && qualifyStandings.GetCount() > 0 && IsServer()) {
    RScene* scene = Scene();
    int ids[kMaxGrid] = {};
    const int n = scene ? scene->GetCarCount() : 0;
    // Slot i gets the network id of the car in place i of the standings, so a best car with id 17
    // puts 17 into ids[0]. Slots without a standings entry get 0.
    for (int i = 0; i < n && i < kMaxGrid; i++) {
      const RCar* car = i < qualifyStandings.GetCount()
                            ? scene->GetCar(qualifyStandings.GetEntry(i).carIndex)
                            : nullptr;
      ids[i] = car ? car->networkId : 0;
    }
    // The server is a client of its own race and takes the list it sends.
    SetNextGrid(ids, kMaxGrid);
  }
  // An automatic return is armed on a point-to-point track with laps left and time remaining.
  // stopTime is still the limit of the race here, so this has to happen before it becomes the end
  // of the cooldown.
  if (autoReturnDelay != 0 && IsPointToPoint() && leaderLapsToGo > 0) {
    if (stopTime != 0 && now >= stopTime)
      qdbg("Time up; don't autoreturn\n");
    else
      autoReturnTime = now + autoReturnDelay;
  }
  stopTime = now + (sessionType == SESSION_QUALIFY ? qualifyCooldown : raceCooldown);
  RManager* m = Manager();
  if (m && m->GetForegroundNode()) m->GetForegroundNode()->FadeTo(1.0f);
  if (m && m->GetStatsLog()) {
    m->GetStatsLog()->SessionEnd();
    m->GetStatsLog()->EventEnd();
  }
  if (m && m->GetDataLog() && Scene())
    for (int i = 0; i < Scene()->GetCarCount(); i++)
      m->GetDataLog()->RaceEnd(Scene()->GetCar(i));
  if (m) m->WriteLastRace();
  OutRaceResults();
}

void RRace::StartFadeOut() {
  RManager* m = Manager();
  if (m && m->GetForegroundNode()) m->GetForegroundNode()->FadeTo(1.0f);
  // From here OKForNextSession watches the level of the fade instead of the clock.
  state = FADING_OUT;
  raceView = 0;
}

void RRace::CheckAutoReturn() {
  // 0 means that no return is armed.
  if (autoReturnTime == 0) return;
  const int t = autoReturnTime - Now();
  if (t <= 0) {
    if (RManager* m = Manager()) m->ResetRace();
    return;
  }
  if (!IsSlave()) ShowInfo("racing.auto_return_prepare", (t + 999) / 1000);
}

void RRace::EndRaceIn(int seconds) {
  // Outside RUNNING, stopTime means something else and must not be changed.
  if (state != RUNNING) return;
  // This replaces the time limit of the session. EndRaceIn(30) at 100000 ms sets 130000, and
  // OKForNextSession then counts down and ends the race.
  stopTime = Now() + seconds * 1000;
  Print("RRace:EndRaceIn(); tStop=%d\n", stopTime);
}

void RRace::ProblemFade() {
  Print("Prevent sickness; fade\n");
  RManager* m = Manager();
  if (m && m->GetForegroundNode()) m->GetForegroundNode()->FadeTo(problemFade);
}

void RRace::SetLights(int n) {
  // Numbers outside 0 to 4 are clipped, so 7 becomes 4. Light 4 is remembered as such, but shows
  // no light models, just like 0.
  shownLight = n < 0 ? 0 : n > 4 ? 4 : n;
  RManager* m = Manager();
  if (m) m->ShowStartLightModels(shownLight == 4 ? 0 : shownLight);
}

// Laps.

void RRace::OnLap(RCar* car, int lap) {
  RScene* scene = Scene();
  if (!car || !scene) return;
  const int b = car->GetIndex();
  // The index is used for the arrays below, which hold kMaxCars entries.
  if (b < 0 || b >= kMaxCars) return;
  if (RManager* m = Manager()) {
    if (m->GetDataLog()) m->GetDataLog()->OnLap(car);
    const int done = lap;
    // A multiview slave does not write laps to the statistics, nor does a car without a driver
    // name or before its first full lap.
    if (!m->IsMultiviewSlave() && m->GetStatsLog() && done > 0 && car->GetDriverName()[0])
      m->GetStatsLog()->Lap(car->GetDriverName(), GetLastLapTime(car), 0, done);
  }
  const int raceTime = Now() - raceStart;
  // The car in the lead opens a new list for this lap, with its race time in the first place. The
  // cars after it are added once each, in the order in which they cross.
  if (runningOrder[0] == b) {
    lapOrder[0] = b;
    lapOrderGap[0] = raceTime;
    lapOrderCount = 1;
  } else {
    bool listed = false;
    for (int i = 0; i < lapOrderCount; i++)
      if (lapOrder[i] == b) listed = true;
    if (listed) return;
    if (lapOrderCount < kMaxCars) {
      const int first = lapOrderCount > 0 ? lapOrder[0] : -1;
      const int firstLaps = first >= 0 ? scene->GetCurLapOf(first) : 0;
      const int ownLaps = scene->GetCurLapOf(b);
      lapOrder[lapOrderCount] = b;
      // On the same lap as the first car the gap is in milliseconds: 67500 after 65000 gives 2500.
      // On another lap it is a difference in laps, so lap 4 against 5 gives -1.
      lapOrderGap[lapOrderCount] = (first < 0 || firstLaps <= 0 || firstLaps == ownLaps)
                                       ? raceTime - (lapOrderCount > 0 ? lapOrderGap[0] : 0)
                                       : ownLaps - firstLaps;
      lapOrderCount++;
    }
  }
  int toGo = laps - lap;
  if (toGo < 0) toGo = 0;
  // A car that brings the laps to go below the lowest value so far is the first to complete this
  // lap. With 5 laps, completing lap 3 leaves 2, and the flag comes at 0.
  if (toGo < leaderLapsToGo) {
    leaderLapsToGo = toGo;
    if (IsPointToPoint() || toGo == 0) WaveFinishFlag();
  } else if (IsPointToPoint()) {
    WaveFinishFlag();
  }
  if (lap >= laps && laps > 0) {
    bool counted = false;
    for (int i = 0; i < finishedCount && i < kMaxCars; i++)
      if (runningOrder[i] == b) counted = true;
    if (!counted && finishedCount < kMaxCars) {
      Print("Car #%d ends the race at spot %d.", b, finishedCount);
      runningOrder[finishedCount++] = b;
    }
  }
  // This is tested after the flag may have been waved above, so the car that ends the race is
  // marked finished in the same call. The others are marked at their own next crossing.
  if (state == FINISH_FLAG) car->SetFlag(RCar::FINISHED, true);
}

void RRace::OnTimeline(RCar* car, int timeline, int t) {
  if (RManager* m = Manager())
    if (m->GetDataLog() && car) m->GetDataLog()->OnTimeline(car);
  RScene* scene = Scene();
  // The data log above takes the crossings of any car; the split display follows the focus car
  // alone, and just while race view 2 is shown.
  if (!car || !scene || car != scene->GetFocusCar()) return;
  if (t == -1) t = Now();
  if (raceView != 2) return;
  const int b = car->GetIndex();
  // The split stays up for 3 seconds after the crossing.
  splitShowUntil = t + 3000;
  const int lap = scene->GetCurLapOf(b);
  RManager* m = Manager();
  const int finish = m && m->GetTrack() ? m->GetTrack()->GetFinishLine() : 0;
  // At the finish line the time shown is that of the lap before the current one, or 0 when there
  // is none.
  if (timeline == finish)
    splitTime = lap > 0 ? scene->GetLapTimeOf(b, lap - 1) : 0;
  else
    splitTime = scene->GetSplitOf(b, lap, timeline);
  const int reference = GetReferenceSplit(timeline);
  // A reference of 0 means that there is nothing to compare with. Otherwise a positive difference
  // is slower: 62100 against 61500 gives 600.
  splitDifference = reference ? splitTime - reference : kNoDifference;
  splitSpeed = scene->GetSplitSpeedOf(b, lap, timeline);
  splitStamp = t;
}

void RRace::SetSplitReference(int carIndex) {
  RScene* scene = Scene();
  splitRefCar = carIndex;
  splitRefLap = scene ? scene->GetBestLapIndexOf(carIndex) : 0;
}

int RRace::GetReferenceSplit(int timeline) const {
  RScene* scene = Scene();
  // The reference lap has to be complete, so its number must be below the current lap of that car.
  if (!scene || splitRefLap >= scene->GetCurLapOf(splitRefCar)) return 0;
  if (timeline == 0) return scene->GetLapTimeOf(splitRefCar, splitRefLap);
  return scene->GetSplitOf(splitRefCar, splitRefLap, timeline);
}

// Per frame.

void RRace::UpdatePositions() {
  RScene* scene = Scene();
  const int n = scene ? scene->GetCarCount() : 0;
  // Both arrays rely on the scene holding at most kMaxCars cars.
  int index[kMaxCars];
  float distance[kMaxCars];
  for (int i = 0; i < n; i++) {
    index[i] = i;
    distance[i] = scene->GetCar(i)->GetRaceDistance();
  }
  // Sorts by falling distance and moves the car indices along. Distances of 300, 500 and 400 for
  // cars 0, 1 and 2 give the order 1, 2, 0.
  for (int i = 0; i < n; i++) {
    for (int j = i + 1; j < n; j++) {
      if (distance[j] > distance[i]) {
        std::swap(distance[i], distance[j]);
        std::swap(index[i], index[j]);
      }
    }
  }
  for (int i = 0; i < kMaxCars; i++)
    runningOrder[i] = i < n ? index[i] : -1;
  // ranking is the reverse of runningOrder: it is indexed by car and holds the place, so car 0 of
  // that example gets position 2.
  for (int i = 0; i < n; i++) {
    ranking[index[i]].position = i;
    ranking[index[i]].distance = distance[i];
  }
}

void RRace::CheckCarProblems() {
  RManager* m = Manager();
  RScene* scene = Scene();
  RCar* car = scene ? scene->GetFocusCar() : nullptr;
  if (!m || !car) return;
  const int now = Now();
  struct Problem {
    int limit;
    RCarTimer* timer;
    // The order of the table is the order of importance: the first problem that has lasted long
    // enough is the one shown.
    const char* key;
  } problems[3] = {{m->GetAssistLimit(1), &car->GetNoWheelTimer(), "racing.wheel_warn"},
                   {m->GetAssistLimit(0), &car->GetOffRoadTimer(), "racing.offroad_warn"},
                   {m->GetAssistLimit(2), &car->GetNoVelocityTimer(), "racing.velocity_warn"}};
  const Problem* chosen = nullptr;
  for (const Problem& p : problems) {
    // A limit of 0 switches a check off. A warning starts after half the limit, so with 10000 ms
    // it appears after 5000 and counts down the other half.
    if (p.limit > 0 && p.timer->GetElapsed(now) > p.limit / 2) {
      chosen = &p;
      break;
    }
  }
  if (!chosen) {
    // The flag records that the text on show came from here, so messages of other code are not
    // cleared.
    if (flags & FLAG_PROBLEM_SHOWN) {
      ClearInfo();
      flags &= ~FLAG_PROBLEM_SHOWN;
    }
    return;
  }
  // A car alone on the track gets the very large distance of GetNearestCarDistance and is
  // therefore still warned and reset.
  const float d = GetNearestCarDistance(car, 0);
  const int elapsed = chosen->timer->GetElapsed(now);
  if (d < static_cast<float>(m->GetAssistLimit(4))) {
    // A car next to another car is not warned or reset.
    chosen->timer->Clear();
  } else if (elapsed > chosen->limit) {
    m->PlaceCarOnTrack(car, -1, true);
  } else {
    ShowInfo(chosen->key, (chosen->limit - elapsed + 999) / 1000);
    flags |= FLAG_PROBLEM_SHOWN;
  }
}

float RRace::GetLapDistanceDelta(const RCar* car, const RCar* other) const {
  const float len = TrackLength();
  float d = other->GetLapDistance() - car->GetLapDistance();
  if (d < -len / 2) d += len;
  return d;
}

float RRace::GetNearestCarDistance(const RCar* car, int skip) const {
  RScene* scene = Scene();
  float best = 9999999.0f;
  if (!scene || !car || (car->GetFlags() & RCar::HIDDEN)) return best;
  for (int i = 0; i < scene->GetCarCount(); i++) {
    const RCar* other = scene->GetCar(i);
    if (other == car || (other->GetFlags() & RCar::HIDDEN)) continue;
    // Bit 0 of skip leaves out cars that are disqualified or have a problem.
    if ((skip & 1) && (other->GetRaceFlags() & (RCar::RACE_DISQUALIFIED | RCar::RACE_CAR_PROBLEM)))
      continue;
    float d = GetLapDistanceDelta(car, other);
    if (d < 0) d = -d;
    if (d < best) best = d;
  }
  return best;
}

int RRace::GetRunningPosition(const RCar* car) const {
  const int b = car ? car->GetIndex() : -1;
  return b >= 0 && b < kMaxCars ? ranking[b].position : -1;
}

RCar* RRace::GetCarAhead(const RCar* car) const {
  RScene* scene = Scene();
  const int pos = GetRunningPosition(car);
  // The leader has position 0, and an unknown car -1; neither has a car ahead.
  if (!scene || pos <= 0) return nullptr;
  return scene->GetCar(runningOrder[pos - 1]);
}

RCar* RRace::GetCarBehind(const RCar* car) const {
  RScene* scene = Scene();
  const int pos = GetRunningPosition(car);
  if (!scene || pos < 0 || pos + 1 >= kMaxCars) return nullptr;
  return scene->GetCar(runningOrder[pos + 1]);
}

// Times.

int RRace::GetRaceTime() const {
  return Now() - raceStart;
}

int RRace::GetCarLaps(const RCar* car) const {
  RScene* scene = Scene();
  return scene && car ? scene->GetCurLapOf(car->GetIndex()) : 0;
}

int RRace::GetLastLapTime(const RCar* car) const {
  RScene* scene = Scene();
  if (!scene || !car) return 0;
  const int lap = scene->GetCurLapOf(car->GetIndex());
  // The current lap is still being driven, so the last full one is lap - 1. Before the first full
  // lap the result is 0.
  return lap > 0 ? scene->GetLapTimeOf(car->GetIndex(), lap - 1) : 0;
}

void RRace::SortStandings() {
  RStandings& s = sessionType == SESSION_QUALIFY ? qualifyStandings : raceStandings;
  RScene* scene = Scene();
  s.Clear();
  s.SetKind(sessionType == SESSION_QUALIFY ? qualifyRanking : ranking0);
  if (!scene) return;
  RStandings::Entry entries[RStandings::kMaxEntries];
  const int n = scene->GetCarCount();
  for (int i = 0; i < n; i++) {
    const RCar* car = scene->GetCar(i);
    RStandings::Entry& e = entries[i];
    e.carIndex = i;
    e.bestLap = scene->GetBestLapTimeOf(i);
    e.distance = static_cast<int>(car->GetRaceDistance());
    // A negative lap count is entered as 0.
    e.laps = scene->GetCurLapOf(i) < 0 ? 0 : scene->GetCurLapOf(i);
    // The start of the current lap is also the end of the last full one, so the unfinished lap
    // does not count. A lap start at 412000 and a race start at 12000 give 400000 ms.
    e.time = e.laps > 0 ? scene->GetLapStartTimeOf(i, e.laps) - raceStart : 0;
    e.gridSlot = GetGridPosition(car);
    e.penalty = car->GetPenalty();
  }
  s.SetEntries(entries, n);
  s.Sort();
}

// Cars taking part.

bool RRace::RequestAllCarsToEnter() {
  Print("RRace:RequestAllCarsToEnter\n");
  RManager* m = Manager();
  const int batch = m ? m->GetObjectIdBatch() : 0;
  // Without a batch of object ids no car can be requested. The false result lets the caller try
  // again later.
  if (batch == 0) {
    Print("* Not connected yet or no objectID batch\n");
    return false;
  }
  const QInfo* ini = m->GetMainIni();
  auto name = [&](const char* key, const char* def, const char* label, qstring* out) {
    if (ini)
      ini->GetString(key, out, def);
    else
      *out = def;
    // "my car" becomes "my_car" after an error message, because the name is used as a directory.
    if (std::strchr(out->cstr(), ' ')) {
      tvError("%s='%s'; no spaces allowed in car directories; replacing with underscores (_).",
              label, out->cstr());
      out->ReplaceAll(' ', '_');
    }
  };
  qstring car, cid, driver, setup;
  name("race.car", "devtest", "race.car", &car);
  if (ini) {
    ini->GetString("race.cid", &cid, "<cid>");
    ini->GetString("race.driver", &driver, "<driverName>");
    ini->GetString("race.setup", &setup, "");
  } else {
    cid = "<cid>";
    driver = "<driverName>";
  }
  // The driver's own car takes the first id of the batch and the AI cars take the next ones: batch
  // 100 gives 100, then 101, 102 and so on.
  m->RequestCar(car.cstr(), 0, IniInt(ini, "race.grid_position", 0), driver.cstr(), cid.cstr(),
                batch, setup.cstr());
  FillAIPerformance(ini);
  qstring names[kMaxCars];
  int aiCount = 0;
  qstring multiple;
  if (ini) ini->GetString("race.ai_car_multiple", &multiple, "");
  // A list of cars takes precedence over race.ai_car and race.ai_cars, and its length sets the
  // number of AI cars.
  if (multiple.cstr()[0]) {
    const char* p = multiple.cstr();
    while (*p && aiCount < kMaxCars) {
      while (*p == ' ')
        p++;
      const char* start = p;
      // Names are separated by one or more spaces, so "carA  carB" gives two cars.
      while (*p && *p != ' ')
        p++;
      if (p > start) names[aiCount++] = std::string(start, p).c_str();
    }
  } else {
    qstring aiCar;
    name("race.ai_car", "devtest", "race.ai_car", &aiCar);
    aiCount = IniInt(ini, "race.ai_cars", 0);
    // One place is kept for the driver's own car.
    if (aiCount > kMaxCars - 1) {
      tvWarning("race.ai_cars set to %d, max=%d (clipped)", aiCount, kMaxCars - 1);
      aiCount = kMaxCars - 1;
    }
    if (aiCount < 0) aiCount = 0;
    for (int k = 0; k < aiCount; k++)
      names[k] = aiCar;
  }
  for (int k = 0; k < aiCount; k++) {
    char aiDriver[32];
    std::snprintf(aiDriver, sizeof aiDriver, "AI-%d", k + 1);
    m->RequestCar(names[k].cstr(), 0, 0, aiDriver, "AI", batch + k + 1, "");
  }
  return true;
}

bool RRace::AllCarsReady() const {
  RScene* scene = Scene();
  RManager* m = Manager();
  if (!scene || !m) return false;
  // expectedCars is a minimum, so more cars than expected do not hold up the start.
  if (scene->GetCarCount() < expectedCars) return false;
  if (!m->AreControllersEngaged()) return false;
  // The screens of a multiview set-up must hold every car before the race goes on.
  if (RMultiview* mv = m->GetMultiview(); mv && mv->HasServer() && !mv->AllClientsReady()) {
    // This is asked again while the state is WAIT_FOR_CARS, so the flag keeps the message from
    // being repeated.
    if (!multiviewWaitShown) Print("Waiting for Multiview (readyToDisplay).\n");
    multiviewWaitShown = true;
    return false;
  }
  return true;
}

void RRace::ShowCarsLoaded() {
  RScene* scene = Scene();
  RManager* m = Manager();
  if (m) {
    const char* format =
        m->GetLanguage() ? m->GetLanguage()->GetStr("race.cars_loaded", "%d/%d") : "%d/%d";
    const int counts[2] = {scene ? scene->GetCarCount() : 0, expectedCars};
    m->SetInfoText(FormatNumbers(format, counts, 2).c_str());
  }
  flags |= FLAG_CARS_LOADED_SHOWN;
}

void RRace::OutRaceResults() {
  Print("RRace:OutRaceResults\n");
  RManager* m = Manager();
  // A race left by a forced exit writes no results unless dev.force_out_race_results is set.
  if (m && m->IsForcedExit() && !IniInt(m->GetMainIni(), "dev.force_out_race_results", 0)) {
    Print("  Forced exit; no database write\n");
    return;
  }
  RScene* scene = Scene();
  if (!scene) return;
  for (int i = 0; i < scene->GetCarCount(); i++)
    scene->GetCar(i)->OutRaceResult();
}

// The grid.

int RRace::FindEmptyGridPosition(int wanted) const {
  // The wanted slot is given when it is valid and free; otherwise the first free slot from the
  // front is taken, and -1 tells that the grid is full.
  if (wanted >= 0 && wanted < kMaxGrid && grid[wanted].carIndex == GRID_FREE) return wanted;
  for (int i = 0; i < kMaxGrid; i++)
    if (grid[i].carIndex == GRID_FREE) return i;
  tvWarning("RRace:FindEmptyGridPosition(); can't find empty spot!");
  return -1;
}

void RRace::SetGridPosition(int slot, int carIndex, int objectId) {
  // A slot out of range is ignored, so the -1 of FindEmptyGridPosition can be passed on.
  if (slot < 0 || slot >= kMaxGrid) return;
  grid[slot].carIndex = carIndex;
  grid[slot].objectId = objectId;
}

void RRace::ClearGridPosition(int slot) {
  if (slot < 0 || slot >= kMaxGrid) return;
  grid[slot].carIndex = GRID_FREE;
}

int RRace::GetGridPosition(const RCar* car) const {
  if (!car) return -1;
  for (int i = 0; i < kMaxGrid; i++)
    if (grid[i].carIndex == car->GetIndex()) return i;
  return -1;
}

int RRace::GetGridPositionOfObject(int objectId) const {
  for (int i = 0; i < kMaxGrid; i++)
    if (grid[i].objectId == objectId) return i;
  return -1;
}

int RRace::GetGridPositionOfClient(int clientId) const {
  RScene* scene = Scene();
  if (!scene) return -1;
  for (int i = 0; i < kMaxGrid; i++) {
    const RCar* car = scene->GetCar(grid[i].carIndex);
    if (car && car->clientId == clientId) return i;
  }
  return -1;
}

RCar* RRace::GetCarAtGridPosition(int slot) const {
  RScene* scene = Scene();
  if (!scene || slot < 0 || slot >= kMaxGrid) return nullptr;
  return scene->GetCar(grid[slot].carIndex);
}

int RRace::NoofPositionsUsedForClient(int clientId, bool countResults) const {
  if (countResults) {
    tvError("NoofPositionsUsedForClient (countRes=true) NYI!");
    return 0;
  }
  RScene* scene = Scene();
  if (!scene) return 0;
  int n = 0;
  for (int i = 0; i < kMaxGrid; i++) {
    const RCar* car = scene->GetCar(grid[i].carIndex);
    if (car && car->clientId == clientId) n++;
  }
  return n;
}

void RRace::OnCarRemoved(const RCar* car) {
  if (!car) return;
  // Cars are held by scene index, and the indices after the removed car move down by one: when car
  // 2 goes, a slot with car 3 then holds 2. The removed car must still have its old index here.
  for (GridSlot& g : grid)
    if (g.carIndex >= car->GetIndex()) g.carIndex--;
}

void RRace::DumpGrid(const char* title) const {
  Print("Race grid (%s)\n", title);
  for (int i = 0; i < 3; i++)
    Print("  %d: carIndex %d, objectID %d", i, grid[i].carIndex, grid[i].objectId);
}

void RRace::SetNextGrid(const int* ids, int n) {
  // A short list is filled up with 0, so nothing from an earlier grid remains.
  for (int i = 0; i < kMaxGrid; i++)
    nextGrid[i] = i < n ? ids[i] : 0;
  // This flag is what MayEndSession waits for after qualifying.
  flags |= FLAG_NEXT_GRID_KNOWN;
}

void RRace::ShuffleGrid() {
  RScene* scene = Scene();
  const int n = scene ? scene->GetCarCount() : 0;
  // The new order is built in a copy, because a slot of the old grid may be needed after its place
  // has been given to another car.
  GridSlot fresh[kMaxGrid];
  char text[512] = "ShuffleGrid:";
  for (int i = 0; i < n && i < kMaxGrid; i++) {
    const size_t len = std::strlen(text);
    // The text grows at its end, and the remaining size keeps a long list inside the buffer.
    std::snprintf(text + len, sizeof text - len, " %d", nextGrid[i]);
  }
  Print("%s\n", text);
  for (int i = 0; i < n && i < kMaxGrid; i++) {
    const RCar* car = scene->FindCarByID(nextGrid[i]);
    if (!car) {
      tvError("Bad shuffle car=0\n");
      Print("** Bad shuffle car=0\n");
      continue;
    }
    const int old = GetGridPosition(car);
    Print("Car obj %d previously on gridpos %d, now on %d\n", nextGrid[i], old, i);
    // The whole slot moves, with its object id. If nextGrid starts with the car now in slot 1,
    // slot 0 gets the contents of slot 1.
    if (old >= 0) fresh[i] = grid[old];
  }
  // Slots beyond the number of cars are left as they were.
  for (int i = 0; i < n && i < kMaxGrid; i++)
    grid[i] = fresh[i];
}

// Formats.

void RRace::FormatRaceClock(int ms, char* buf, int size) {
  if (ms < 0) ms = 0;
  // Tenths are cut, not rounded: 4250 ms gives "4.2", 65432 gives "1:05.4" and 3725600 gives
  // "1.02:05.6". Negative times count as 0.
  const int tenths = (ms % 1000) / 100;
  if (ms < 60000)
    std::snprintf(buf, static_cast<size_t>(size), "%d.%d", ms / 1000, tenths);
  else if (ms < 3600000)
    std::snprintf(buf, static_cast<size_t>(size), "%d:%02d.%d", ms / 60000, ms / 1000 % 60, tenths);
  else
    std::snprintf(buf, static_cast<size_t>(size), "%d.%02d:%02d.%d", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, tenths);
}

int RRace::GetSimulatorNumber(const char* name) {
  // The two-digit markers have to come first: "_1" is also found in "_12" and would give 1 for it.
  static const struct {
    const char* marker;
    int number;
  } kMarkers[] = {{"_10", 10}, {"_11", 11}, {"_12", 12}, {"_1", 1}, {"_2", 2}, {"_3", 3},
                  {"_4", 4},   {"_5", 5},   {"_6", 6},   {"_7", 7}, {"_8", 8}, {"_9", 9}};
  if (!name) return 0;
  for (const auto& m : kMarkers)
    if (std::strstr(name, m.marker)) return m.number;
  return 0;
}

float RRace::AverageSpeedKmh(int distanceM, int timeMs) {
  // The time is cut to whole seconds: 5000 m in 90500 ms counts as 90 s and gives 200 km/h. Times
  // under a second give 0, which also avoids a division by zero.
  const int seconds = timeMs / 1000;
  if (seconds <= 0) return 0;
  return static_cast<float>(distanceM) * 3.6f / static_cast<float>(seconds);
}
