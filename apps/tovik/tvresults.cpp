/*
 * Draws the last-race and all-time tables as one page and fills them from a worker thread.
 * RMenuStats drives it on each paint: it collects a finished job, starts a requested one, moves
 * the page timer and draws. The worker writes only to its own FetchJob, and the results are copied
 * into the Store once the atomic done flag is seen, so the tables need no lock. The Store is built
 * on first use and freed by tvFreeStats, after which the getters return defaults.
 */
#include "apps/tovik/tvresults.h"

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <thread>
#include <utility>

#include "apps/tovik/psorter.h"
#include "apps/tovik/tvmenu.h"
#include "apps/tovik/tvselect.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qtabler.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "sim/net/rstatsclient.h"
#include "sim/race/rglobalinfo.h"
#include "sim/race/rlog.h"
#include "sim/race/tv.h"

namespace {

// Page timing in ms since timerStart: below 10000 the last race shows, from there to 23000 the
// all-time list. The largest scroll, 28, plus 8 shown rows reaches 36, which stays inside the 50
// rows of a table.
constexpr int kLastRaceMs = 10000;
constexpr int kCycleMs = 23000;
constexpr int kMaxScroll = 28;
constexpr int kRowsShown = 8;
constexpr int kNoTime = 999999999;
static_assert(RLog::kMaxLastRace == RMenuStatsTable::kRows, "one last-race entry per row");

// What a fetch needs, taken on the main thread, and what it brings back. The fetch thread
// owns it until `done` is set.
struct FetchJob {
  std::unique_ptr<RStatsClient> client;
  qstring competition;
  int timeoutMs = 0;
  std::vector<std::pair<qstring, qstring>> tracks;  // installed folder, display name
  RMenuStatsTable lastRace;
  RMenuStatsTable allTime;
  int trackType = 2;
  qstring trackName;
  // Stored with release as the worker's last access to the job and read with acquire, so a reader
  // that sees true also sees the finished tables.
  std::atomic<bool> done{false};
};

struct Store {
  bool refreshRequested = false;
  RMenuStatsTable lastRace;
  RMenuStatsTable allTime;
  int trackType = 2;
  qstring trackName;
  bool timerRunning = false;
  int timerStart = 0;
  int showAllTime = 0;
  int scroll = 0;
  int warnedKind = -1;
  std::unique_ptr<FetchJob> job;
  std::thread thread;
  std::vector<std::string> lines;

  ~Store() {
    // Destroying a joinable std::thread ends the program, and the worker still writes to job, so
    // it must be waited for before the members go.
    if (thread.joinable()) thread.join();
  }
};
Store* store = nullptr;

std::string IniText(const char* key) {
  char text[256] = "";
  if (const QInfo* ini = tvGetMenuIni()) ini->GetString(key, text, "");
  return text;
}

int IniInt(const char* key, int def) {
  const QInfo* ini = tvGetMenuIni();
  return ini ? ini->GetInt(key, def) : def;
}

Store& TheStore() {
  if (!store) {
    store = new (std::nothrow) Store;
    if (!store) qfatal("lc rmenu_stats");
    tvAtAppExit(tvFreeStats);
  }
  return *store;
}

// The fetch thread: the last race of every car of short_term.ini, then the all-time list
// for the first car's car and track. A track name from the server is used only when it is
// an installed folder: it goes into a path and onto the screen.
void Fetch(FetchJob* job) {
  RStatsClient& client = *job->client;
  client.SetTimeLimit(job->timeoutMs);
  RMenuStatsTable& last = job->lastRace;
  RLog::LastRaceEntry entries[RLog::kMaxLastRace];
  const RLog log(nullptr);
  last.count = log.ReadLastRace(
      entries, [&](const char* cid, int i) { client.GetLastRace(cid, &last.results[i]); });
  for (int i = 0; i < RMenuStatsTable::kRows; i++) {
    last.names[i] = entries[i].name;
    if (i >= last.count) last.results[i].cid = "-";
  }
  const char* car = last.results[0].car.cstr();
  const char* track = last.results[0].track.cstr();
  bool installed = false;
  for (const auto& t : job->tracks)
    if (t.first == track) {
      installed = true;
      job->trackName = t.second;
    }
  // Without an installed track there is no all-time query: trackType stays 2 and the all-time
  // table stays as constructed. done is set here too, since otherwise TakeFetch would never
  // release the job and no later fetch could start.
  if (!installed) {
    if (*track) qwarn("RMenuStats: the last race's track '%.64s' is not installed", track);
    job->trackName = "-";
    job->done.store(true, std::memory_order_release);
    return;
  }
  const std::string special = std::string("data/tracks/") + track + "/special.ini";
  const QInfo info(special.c_str(), QInfo::QUIET);
  // A non-zero timeline.point_to_point makes the track type 1, which gets the best distances;
  // without the file or the key it is type 2 and gets the best laps.
  job->trackType = info.FileExists() && info.GetInt("timeline.point_to_point", 0) != 0 ? 1 : 2;
  RMenuStatsTable& best = job->allTime;
  const char* competition = job->competition.cstr();
  if (job->trackType == 1) {
    auto rows = std::make_unique<RStatsBestDistances>();
    client.GetBestDistances(RMenuStatsTable::kRows, competition, car, track, "", rows.get());
    for (int i = 0; i < RMenuStatsTable::kRows; i++) {
      const RStatsBestDistances::Row& r = rows->rows[i];
      best.results[i].cid = r.cid;
      best.results[i].distance = r.distance;
      best.results[i].time = r.timeDriven;
      best.results[i].bestLap = r.bestLap;
      best.names[i] = r.name;
    }
  } else {
    auto rows = std::make_unique<RStatsBestLaps>();
    client.GetBestLaps(RMenuStatsTable::kRows, competition, car, track, "", rows.get());
    for (int i = 0; i < RMenuStatsTable::kRows; i++) {
      const RStatsBestLaps::Row& r = rows->rows[i];
      best.results[i].cid = r.cid;
      best.results[i].bestLap = r.bestLap;
      best.names[i] = r.name;
    }
  }
  best.count = RMenuStatsTable::kRows;
  best.text = last.text;
  // The best lap's own record and its driver's customer record are not shown: not asked for.
  job->done.store(true, std::memory_order_release);
}

// The menu ini and the track list are read here, on the main thread, so that the worker calls no
// menu function itself. No job may be pending: assigning to a still joinable s.thread would end
// the program.
void StartFetch(Store& s) {
  qlog("RMenuStats: get results\n");
  auto job = std::make_unique<FetchJob>();
  job->client = std::make_unique<RStatsClient>();
  job->client->Load(tvGetMenuIni(), "statsclient");
  job->competition = IniText("statsclient.main_competition_id").c_str();
  // At least 1 ms, so a zero or negative setting never reaches the client as its limit.
  job->timeoutMs = std::max(1, IniInt("menu.stats_timeout", 5000));
  RGlobalInfo* info = tvMenuGlobalInfo();
  info->FindAllTracks();
  for (int i = 0; i < info->GetTrackCount(); i++)
    job->tracks.emplace_back(info->GetTrack(i)->folder, info->GetTrack(i)->name);
  s.job = std::move(job);
  s.thread = std::thread(Fetch, s.job.get());
}

// A finished fetch replaces the tables; one still running leaves the page as it was.
void TakeFetch(Store& s) {
  if (!s.job || !s.job->done.load(std::memory_order_acquire)) return;
  s.thread.join();
  FetchJob& j = *s.job;
  s.lastRace = j.lastRace;
  s.allTime = j.allTime;
  s.trackType = j.trackType;
  s.trackName = j.trackName;
  s.job.reset();
}

void StepPage(Store& s) {
  if (!s.timerRunning) {
    s.timerRunning = true;
    s.timerStart = tvMenuNow();
  }
  int t = tvMenuNow() - s.timerStart;
  // Also covers a page left unpainted for a while: the timer keeps its start, and a gap past 23 s
  // begins again with the last race.
  if (t > kCycleMs) {
    s.timerStart = tvMenuNow();
    t = 0;
  }
  if (t < kLastRaceMs) {
    s.showAllTime = 0;
    s.scroll = 0;
  } else {
    s.showAllTime = 1;
    // Scrolls in steps of 6 rows: at t = 15000 rows is 14 and scroll 12. From about 20.7 s rows
    // reaches 30, which the clamp cuts to 28, and the list rests there until the cycle ends.
    const int rows = static_cast<int>(std::floor(28.0 * (t - kLastRaceMs) / 10000.0));
    s.scroll = std::clamp(6 * (rows / 6), 0, kMaxScroll);
  }
  // The all-time list belongs to the main competition only.
  if (IniText("race.competition_id") != IniText("statsclient.main_competition_id")) {
    s.showAllTime = 0;
    s.scroll = 0;
  }
}

// Minutes, seconds and milliseconds: 83456 gives 1:23.456. Zero stands for no time and shows as a
// dash.
std::string LapText(int ms) {
  if (ms == 0) return "-";
  char text[32];
  snprintf(text, sizeof text, "%d:%02d.%03d", ms / 60000, ms / 1000 % 60, ms % 1000);
  return text;
}

std::string DistanceText(int metres) {
  // The program's 8-bit code page is Latin-1.
  if (metres == 0) return "Disqualifi\xE9";
  char text[32];
  snprintf(text, sizeof text, "%d.%03d km", metres / 1000, metres % 1000);
  return text;
}

const char* LevelText(int level) {
  switch (level) {
    case 0:
      return "Pro";
    case 1:
      return "Semi-pro";
    case 2:
      return "Amateur";
    default:
      return "-";
  }
}

// The order must match kFieldKeys: DrawPage adds the fields to the tabler in array order and then
// addresses them by these values.
enum Field {
  F_POS,
  F_NAME,
  F_LAPS,
  F_DISTANCE,
  F_RACETIME,
  F_SPEED,
  F_BESTLAP,
  F_PENALTY,
  F_LEVEL,
  F_COUNT
};
constexpr const char* kFieldKeys[F_COUNT][2] = {
    {"results.pos", "Pos"},           {"results.name", "Name"},       {"results.laps", "Laps"},
    {"results.distance", "Distance"}, {"results.racetime", "Time"},   {"results.speed", "Speed"},
    {"results.bestlap", "Best lap"},  {"results.penalty", "Penalty"}, {"results.level", "Level"}};

// The ranking kind: 0 by race time, 1 by distance (longest first), 2 by best lap.
int RankKind(const Store& s, bool mainCompetition) {
  // With event 2 and ranking 0, the main competition gives kind 0 for the last race and 2 for the
  // all-time list, and another competition gives 2. There a non-zero ranking is returned
  // unchecked, so the caller has to handle values outside 0 to 2.
  const int event = IniInt("race.event_type", 2);
  const int ranking = IniInt("race.ranking", 0);
  if (event == 0) return ranking != 0 ? 1 : 2;
  if (mainCompetition) return ranking != 0 ? 1 : s.showAllTime ? 2 : 0;
  return ranking == 0 ? 2 : ranking;
}

void DrawLine(QCanvas* cv, const char* text, int x, int y, std::string* line) {
  cv->Text(text, x, y);
  if (!line->empty()) *line += '|';
  *line += text;
}

void DrawPage(Store& s) {
  // Cleared before the early return, so a paint without a shell or font reports no lines instead
  // of the previous page's.
  s.lines.clear();
  QApp* app = QCurrentApp();
  QShell* shell = app ? app->GetShell() : nullptr;
  QFont* font = tvGetMenuFont(2);
  if (!shell || !font) return;
  QCanvas* cv = shell->GetCanvas();
  cv->Select();
  cv->Set2D();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  cv->SetFont(font);
  cv->SetColor(255, 255, 255, 255);
  const int x0 = static_cast<int>(tvScalePosX(50));
  int y = static_cast<int>(tvScaleY(100));
  const int step = static_cast<int>(tvScaleY(35));
  const RMenuStatsTable& table = s.showAllTime ? s.allTime : s.lastRace;
  char title[160];
  snprintf(title, sizeof title, s.showAllTime ? "All-time results / %s" : "Race result / %s",
           s.trackName.IsEmpty() ? "-" : s.trackName.cstr());
  std::string line;
  DrawLine(cv, title, x0, y, &line);
  s.lines.push_back(line);
  y += step;

  QTabler tabler;
  for (const auto& f : kFieldKeys)
    tabler.AddField(tvMenuText(f[0], f[1]));
  tabler.SetX(x0);
  const bool mainCompetition =
      IniText("race.competition_id") == IniText("statsclient.main_competition_id");
  int kind = RankKind(s, mainCompetition);
  if (kind < 0 || kind > 2) {
    // Said once per kind, not every frame.
    if (kind != s.warnedKind) qwarn("RMenuStats: rankType %d unknown fldOrder", kind);
    s.warnedKind = kind;
    kind = 0;
  }
  const int event = IniInt("race.event_type", 2);
  auto width = [](float w) { return static_cast<int>(tvScaleSizeX(w)); };
  tabler.AddColumn(F_POS, width(50));
  if (event == 0) {
    tabler.AddColumn(F_NAME, width(250));
    tabler.AddColumn(kind == 1 ? F_DISTANCE : F_BESTLAP, width(150));
  } else {
    tabler.AddColumn(F_NAME, width(350));
    tabler.AddColumn(s.trackType == 1 ? F_DISTANCE : F_BESTLAP, width(110));
    tabler.AddColumn(F_LEVEL, width(110));
  }

  PSorter sorter(RMenuStatsTable::kRows);
  for (int i = 0; i < RMenuStatsTable::kRows; i++) {
    const RStatsResult& r = table.results[i];
    int key;
    // A row without a name gets the worst key of its kind, -1 as a distance or 999999999 as a
    // time, so it falls behind rows with real values. The drawing loop relies on this, as it stops
    // at the first empty name.
    if (table.names[i].IsEmpty())
      key = kind == 1 ? -1 : kNoTime;
    else
      key = kind == 1 ? r.distance : kind == 2 ? r.bestLap : r.time;
    // A time of 0 means none was set and would otherwise rank first. A distance of 0 can stay: it
    // ranks low already, yet above the -1 of unnamed rows.
    if (kind != 1 && key == 0) key = kNoTime;
    sorter.SetValue(i, static_cast<float>(key));
  }
  sorter.Sort(kind != 1);

  y += step;
  line.clear();
  for (int c = 0; c < tabler.GetColumnCount(); c++)
    DrawLine(cv, tabler.GetColumnName(c), tabler.GetColumnX(c), y, &line);
  s.lines.push_back(line);
  y += step;

  for (int j = 0; j < kRowsShown; j++) {
    const int i = sorter.GetIndex(s.scroll + j);
    const qstring& name = table.names[i];
    if (name.IsEmpty() || name == "-") break;
    const RStatsResult& r = table.results[i];
    char text[64];
    tabler.SetValue(F_NAME, name.cstr());
    snprintf(text, sizeof text, "%d", r.laps);
    tabler.SetValue(F_LAPS, text);
    tabler.SetValue(F_DISTANCE, DistanceText(r.distance).c_str());
    tabler.SetValue(F_RACETIME, LapText(r.time).c_str());
    const int seconds = r.time / 1000;
    // Metres per second times 3.6, taken on whole seconds: 5000 m in 180000 ms gives 100.00 km/h.
    // Times under one second show 0.00, which avoids a division by zero.
    snprintf(text, sizeof text, "%.2f km/h", seconds >= 1 ? r.distance * 3.6 / seconds : 0.0);
    tabler.SetValue(F_SPEED, text);
    tabler.SetValue(F_BESTLAP, LapText(r.bestLap).c_str());
    snprintf(text, sizeof text, "%d", r.penalty);
    tabler.SetValue(F_PENALTY, text);
    tabler.SetValue(F_LEVEL, LevelText(r.level));
    // The rank in the whole list, not the place on screen: with scroll 6 the top row reads 7.
    snprintf(text, sizeof text, "%d", s.scroll + j + 1);
    tabler.SetValue(F_POS, text);
    line.clear();
    for (int c = 0; c < tabler.GetColumnCount(); c++)
      DrawLine(cv, tabler.GetColumnValue(c), tabler.GetColumnX(c), y, &line);
    s.lines.push_back(line);
    y += step;
  }
  glDisable(GL_BLEND);
}

}  // namespace

void tvRefreshStats() {
  TheStore().refreshRequested = true;
}

void RMenuStats() {
  Store& s = TheStore();
  // Taking comes first because it frees the job slot: a request made during a running fetch waits,
  // then starts in the same paint that collects the old result.
  TakeFetch(s);
  if (s.refreshRequested && !s.job) {
    StartFetch(s);
    s.refreshRequested = false;
  }
  StepPage(s);
  DrawPage(s);
}

void tvFreeStats() {
  // The destructor joins the worker, so this can block until the fetch ends. Clearing the pointer
  // lets TheStore build a new store if the page is used again.
  delete store;
  store = nullptr;
}

bool tvStatsFetching() {
  // Stays true after the worker has finished, until the next RMenuStats takes the job; a request
  // not yet started does not count.
  return store && store->job;
}

int tvGetStatsShowAllTime() {
  return store ? store->showAllTime : 0;
}

int tvGetStatsScroll() {
  return store ? store->scroll : 0;
}

int tvGetStatsTrackType() {
  return store ? store->trackType : 2;
}

const std::vector<std::string>& tvGetStatsLines() {
  static const std::vector<std::string> none;
  return store ? store->lines : none;
}
