// RLogStats: the comma-separated event log of a race (event and session starts and ends,
// cars joining, laps) in data/dump/tovik_wexel.txt, for a statistics database. Each line is
// stamped by the log's own clock, which starts when the file is first opened in a run; that
// first open empties the file, later lines are appended. Owned by the manager.
#pragma once

#include <memory>
#include <string>

#include "naxo/core/qstring.h"

class QTimer;

class RLogStats {
 public:
  RLogStats();
  ~RLogStats();
  RLogStats(const RLogStats&) = delete;
  RLogStats& operator=(const RLogStats&) = delete;

  void EventStart(const char* server, const char* track, const char* event, int number);
  void SessionStart(const char* name, int a, int b);
  void Join(const char* driver, const char* team, const char* country, const char* car);
  void Lap(const char* driver, int lapTimeMs, int secondTimeMs, int laps);
  void PitStop();
  void SessionEnd();
  void EventEnd();

  // Writes one stamped line (opening and closing the file around it).
  void WriteLine(const char* text);
  const std::string& GetPath() const { return path; }
  // "%d:%02d:%03d": whole minutes (not wrapped at 60), seconds, milliseconds.
  static std::string FormatTime(int ms);
  // A field that came from another person (a driver name from the network) with ',' CR and
  // LF replaced, so that a row stays one row with its own fields.
  static std::string Field(const char* text);

 private:
  bool Open();
  void Close();

  std::string path;
  FILE* file = nullptr;
  std::unique_ptr<QTimer> clock;
  qstring serverName, track, eventName;
  int eventNumber = 0;
  qstring sessionName;
  int sessionA = 0, sessionB = 0;
};
