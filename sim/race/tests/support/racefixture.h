// Shared pieces of the race tests: main-ini fixtures written from key lists,
// a stopwatch driven by hand, and a capture of warnings and errors.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "sim/race/rstopwatch.h"

using IniKeys = std::map<std::string, std::string>;

// Writes the dotted keys as a nested ini tree. Writing the main ini ("tovik.ini") also puts
// the race display's images into data/images, which every manager needs.
void WriteIni(const std::string& path, const IniKeys& keys);
// Appends text to a file as it stands: ini text that WriteIni cannot give, such as a key that
// is also the group of further keys.
void AppendText(const std::string& path, const std::string& text);
// Loads the car (a folder of data/cars) onto grid place `slot` of the manager's track, adds it
// to the scene as its focus car and looks through its camera. Null when it does not load.
class RCar;
class RManager;
RCar* AddFocusCarOnGrid(RManager* m, const char* folder, int slot = 0);
// Copies the race display's images of the source tree into ./data/images.
void InstallRaceImages();
// Copies folders of the source tree's data (such as "cars/tovik_r1") into ./data.
void CopySourceData(std::initializer_list<const char*> folders);

// A point-to-point track "p2p" under ./data/tracks: one ground quad, one grid place, a start
// and a finish line.
void WritePointToPointTrack();

// Real time moves only when the test says so.
class ManualStopwatch : public RStopwatch {
 public:
  void Reset() override {
    ms = 0;
    running = false;
  }
  void Start() override { running = true; }
  void Stop() override { running = false; }
  bool IsRunning() const override { return running; }
  int GetMilliSeconds() override { return ms; }
  void AdjustMilliSeconds(int delta) override { ms += delta; }
  // Moves real time on (only while running, like a real stopwatch).
  void Advance(int delta) {
    if (running) ms += delta;
  }

 private:
  int ms = 0;
  bool running = false;
};

// Captures qwarn and qerr texts while it lives.
class MessageCapture {
 public:
  MessageCapture();
  ~MessageCapture();
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;
  bool Contains(const std::string& text) const;
  const std::vector<std::string>& Lines() const;
  void Clear();
};
