// RBestLaps: the ten fastest laps of a track, kept in a settings tree under a prefix (the
// track's bestlaps.ini, or a driver profile per track). Completed laps are offered with
// Insert; the table is written back only when an insert changed it. Owned by its track or
// profile.
#pragma once

#include "naxo/core/qstring.h"

class QInfo;
class RCar;

class RBestLaps {
 public:
  static constexpr int kMaxEntries = 10;

  RBestLaps() = default;
  ~RBestLaps() = default;
  RBestLaps(const RBestLaps&) = delete;
  RBestLaps& operator=(const RBestLaps&) = delete;

  // Reads all ten entries (missing keys give empty entries) and clears the modified mark.
  bool Load(const QInfo* ini, const char* prefix);
  // Writes the entries and has the tree write its file, only when modified.
  bool Save(QInfo* ini, const char* prefix);
  void SaveIfModified(QInfo* ini, const char* prefix) {
    if (modified) Save(ini, prefix);
  }

  // Offers a lap of the car (its display name and folder name). A time equal to a stored one
  // goes behind it; a lap slower than ten stored ones changes nothing.
  void Insert(int lapTimeMs, const RCar* car);
  void Insert(int lapTimeMs, const char* carName, const char* carId);

  int GetLapTime(int i) const { return Valid(i) ? laptime[i] : 0; }
  int GetDate(int i) const { return Valid(i) ? date[i] : 0; }
  int GetFlags(int i) const { return Valid(i) ? flags[i] : 0; }
  const char* GetCar(int i) const { return Valid(i) ? car[i].cstr() : ""; }
  const char* GetCarID(int i) const { return Valid(i) ? carId[i].cstr() : ""; }
  bool IsModified() const { return modified; }

 private:
  static bool Valid(int i) { return i >= 0 && i < kMaxEntries; }

  int laptime[kMaxEntries] = {};
  int date[kMaxEntries] = {};
  qstring car[kMaxEntries];
  qstring carId[kMaxEntries];
  int flags[kMaxEntries] = {};
  bool modified = false;
};
