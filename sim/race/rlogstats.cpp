/*
 * Builds one comma-separated row per race event and opens and closes the file around each row. The
 * event methods pass their text through Field, join the columns and hand the line to WriteLine,
 * which puts the clock's stamp in front. The start methods keep the names and numbers they wrote
 * so that SessionEnd and EventEnd can repeat them. An empty kept name means nothing is open, and
 * the end row is then skipped.
 */
#include "sim/race/rlogstats.h"

#include <cstdio>
#include <ctime>

#include "naxo/core/qdebug.h"
#include "naxo/core/qtimer.h"

RLogStats::RLogStats() : clock(std::make_unique<QTimer>()) {}

RLogStats::~RLogStats() {
  Close();
}

// Negative times count as 0. 3725042 ms gives 62 minutes, 3725 % 60 = 5 seconds and 42 ms, so
// "62:05:042".
std::string RLogStats::FormatTime(int ms) {
  if (ms < 0) ms = 0;
  char text[48];
  std::snprintf(text, sizeof text, "%d:%02d:%03d", ms / 60000, ms / 1000 % 60, ms % 1000);
  return text;
}

std::string RLogStats::Field(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out)
    if (c == ',' || c == '\r' || c == '\n') c = '_';
  return out;
}

bool RLogStats::Open() {
  // The empty path marks the first call of a run. It is filled in before fopen, so every later
  // call appends, even when this first one fails.
  if (path.empty()) {
    path = "data/dump/tovik_wexel.txt";
    clock->Reset();
    clock->Start();
    file = std::fopen(path.c_str(), "wb");
  } else {
    file = std::fopen(path.c_str(), "ab");
  }
  if (!file) {
    qwarn("RLogStats:Open(%s); can't open file", path.c_str());
    return false;
  }
  return true;
}

void RLogStats::Close() {
  if (file) std::fclose(file);
  file = nullptr;
}

void RLogStats::WriteLine(const char* text) {
  if (!Open()) return;
  // Read the clock only after Open(), since the first Open() is what resets and starts it.
  const std::string stamp = FormatTime(clock->GetMilliSeconds());
  std::fprintf(file, "%s,%s\n", stamp.c_str(), text ? text : "");
  Close();
}

void RLogStats::EventStart(const char* server, const char* trackName, const char* event,
                           int number) {
  serverName = server ? server : "";
  track = trackName ? trackName : "";
  eventName = event ? event : "";
  eventNumber = number;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32], hm[32];
  std::strftime(date, sizeof date, "%Y_%m_%d", &local);
  std::strftime(hm, sizeof hm, "%H_%M", &local);
  const std::string line = "EVENTSTART," + Field(serverName.cstr()) + "," + Field(track.cstr()) +
                           "," + Field(eventName.cstr()) + "," + std::to_string(number) + "," +
                           date + "," + hm;
  WriteLine(line.c_str());
}

void RLogStats::SessionStart(const char* name, int a, int b) {
  sessionName = name ? name : "";
  sessionA = a;
  sessionB = b;
  const std::string line = "SESSIONSTART," + Field(sessionName.cstr()) + "," +
                           std::to_string(a) + "," + std::to_string(b);
  WriteLine(line.c_str());
}

void RLogStats::Join(const char* driver, const char* team, const char* country, const char* car) {
  // The column order differs from the parameter order: the car is written before the country.
  const std::string line = "JOIN," + Field(driver) + "," + Field(team) + "," + Field(car) + "," +
                           Field(country);
  WriteLine(line.c_str());
}

void RLogStats::Lap(const char* driver, int lapTimeMs, int secondTimeMs, int laps) {
  const std::string line = "LAP," + Field(driver) + "," + FormatTime(lapTimeMs) + "," +
                           FormatTime(secondTimeMs) + "," + std::to_string(laps);
  WriteLine(line.c_str());
}

void RLogStats::PitStop() {
  WriteLine("PITSTOP");
}

void RLogStats::SessionEnd() {
  if (sessionName.IsEmpty()) return;
  const std::string line = "SESSIONEND," + Field(sessionName.cstr()) + "," +
                           std::to_string(sessionA) + "," + std::to_string(sessionB);
  // Cleared once the row is built, so a second SessionEnd without a new SessionStart writes
  // nothing.
  sessionName = "";
  WriteLine(line.c_str());
}

void RLogStats::EventEnd() {
  if (serverName.IsEmpty()) return;
  const std::string line = "EVENTEND," + Field(serverName.cstr()) + "," + Field(track.cstr()) +
                           "," + Field(eventName.cstr()) + "," + std::to_string(eventNumber);
  serverName = "";
  WriteLine(line.c_str());
}
