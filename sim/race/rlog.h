// RLog: engineering data of the player's car while it drives, and the text records of laps
// and race ends. The sampled log runs on the 1 ms simulation step at a fixed period, written
// either as an ASCII table or as a telemetry channel file (PIFile); laps and race ends go to
// data/dump/laplog.txt; the last race's roster goes to short_term.ini. The manager owns one and
// steps it on every simulation step; the race calls the lap, race-end and timeline hooks.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "naxo/core/qstring.h"

class PIFile;
class QInfo;
class RCar;
class RManager;
struct PIFileChannel;

class RLog {
 public:
  enum Group {
    GROUP_SUSPENSION = 0x1,
    GROUP_SLIP_ANGLE = 0x2,
    GROUP_SLIP_RATIO = 0x4,
    GROUP_TIRE_FORCES = 0x8,
    GROUP_STEERING = 0x10,
    GROUP_CONTROLS = 0x20,
    GROUP_ORIENTATION = 0x40,
    GROUP_VELOCITY = 0x80,
    GROUP_ANGULAR_VELOCITY = 0x100,
    GROUP_ACCELERATION = 0x200,
    GROUP_ENGINE = 0x400,
    GROUP_POSITION = 0x800,
    GROUP_AI = 0x1000
  };
  enum Type { TYPE_ASCII = 0, TYPE_PDS = 1 };
  static constexpr int kMaxLastRace = 50;

  // One row of the statistics pages' last-race table.
  struct LastRaceEntry {
    qstring name;
    qstring cid;
  };
  // Fills an entry's result record from the statistics server by customer id (no lookup:
  // the record stays empty).
  using LastRaceLookup = std::function<void(const char* cid, int entry)>;

  // Reads the log.* settings of the main ini (null: defaults); the manager (may be null) gives
  // the scene, clock and race.
  explicit RLog(const QInfo* mainIni, RManager* manager = nullptr);
  ~RLog();
  RLog(const RLog&) = delete;
  RLog& operator=(const RLog&) = delete;

  // Per simulation step: a sample when one is due.
  void Step();
  bool Open(const char* path);
  bool OpenASCII(const char* path);
  bool OpenPDS(const char* path);
  void Close();
  bool IsOpen() const;

  void OnLap(RCar* car);
  void OnLapPDS(RCar* car);
  void OnTimeline(RCar* car);
  void RaceEnd(RCar* car);
  void WriteLastRace();
  // Fills the table (kMaxLastRace entries) from short_term.ini; returns the cars listed.
  int ReadLastRace(LastRaceEntry* table, const LastRaceLookup& lookup = nullptr) const;

  bool IsEnabled() const { return enabled; }
  // Simulation steps seen (logging or not).
  int GetStepCount() const { return steps; }
  int GetGroups() const { return groups; }
  int GetType() const { return type; }
  int GetPeriod() const { return period; }
  int GetNextSampleTime() const { return nextSampleTime; }
  const std::string& GetFileName() const { return fileName; }
  PIFile* GetPIFile() const { return pifile.get(); }
  // The ASCII column line, without its line end.
  std::string ColumnLine(int wheels) const;

 private:
  void StepASCII(int now);
  void StepPDS(int now);
  bool FindCar();
  bool Slave() const;
  int Now() const;
  void AddCarPieces(RCar* car, std::string* text) const;
  PIFileChannel* Channel(const char* name, int type, const char* description, int unit, int flag);

  RManager* manager;
  bool enabled = false;
  int groups = 0;
  int type = TYPE_ASCII;
  std::unique_ptr<PIFile> pifile;
  // Channels: speed; rpm, gear, torque; three accelerations; distance; three pedals; four
  // steering angles and the steering torque; four suspension lengths, slip angles, slip ratios.
  PIFileChannel* chSpeed = nullptr;
  PIFileChannel* chRpm = nullptr;
  PIFileChannel* chGear = nullptr;
  PIFileChannel* chTorque = nullptr;
  PIFileChannel* chAccel[3] = {};
  PIFileChannel* chDistance = nullptr;
  PIFileChannel* chPedal[3] = {};
  PIFileChannel* chSteer[4] = {};
  PIFileChannel* chSteerTorque = nullptr;
  PIFileChannel* chSusp[4] = {};
  PIFileChannel* chSlipAngle[4] = {};
  PIFileChannel* chSlipRatio[4] = {};
  FILE* ascii = nullptr;
  RCar* car = nullptr;
  int steps = 0;
  int nextSampleTime = 0;
  int period = 10;
  qstring baseName;
  std::string fileName;
};

// Appends "<date> (<time>): <text>" to data/dump/laplog.txt (dropped when it cannot be opened).
void tvLapLog(const char* text);
// The name with blanks and quotes turned into '_'.
void tvLogSafeName(qstring* out, const char* name);
