// RGlobalInfo: the cars and tracks installed under data/cars and data/tracks, with the
// descriptive fields of each car.ini and track.ini. Each list is scanned once, on first use;
// the scan renames folders the rest of the system cannot use (upper-case car folders, spaces),
// never over an existing folder. The simulator makes one at its first game start; the menus
// sort the lists and look entries up by folder name.
#pragma once

#include <memory>

#include "naxo/core/qstring.h"

struct RCarInfo {
  qstring folder;
  qstring name;
  qstring year;
  qstring credits;
  qstring comments;
};

struct RTrackInfo {
  qstring folder;
  qstring name;
  qstring year;
  qstring length;
  qstring creator;
  qstring id;
  qstring version;
};

class RGlobalInfo {
 public:
  static constexpr int kMaxCars = 500;
  static constexpr int kMaxTracks = 500;
  enum { CARS_SCANNED = 1, TRACKS_SCANNED = 2 };

  RGlobalInfo();
  ~RGlobalInfo();
  RGlobalInfo(const RGlobalInfo&) = delete;
  RGlobalInfo& operator=(const RGlobalInfo&) = delete;

  void FindAllCars();
  void FindAllTracks();
  // Orders the entries by display name, byte by byte (upper case before lower case).
  void SortCars();
  void SortTracks();
  // The first entry of exactly that folder name (scanning first when needed), or null.
  RCarInfo* FindCar(const char* folder);
  RTrackInfo* FindTrack(const char* folder);

  int GetCarCount() const { return carCount; }
  int GetTrackCount() const { return trackCount; }
  RCarInfo* GetCar(int i) { return i >= 0 && i < carCount ? &car[i] : nullptr; }
  RTrackInfo* GetTrack(int i) { return i >= 0 && i < trackCount ? &track[i] : nullptr; }
  int GetScanned() const { return scanned; }

 private:
  int scanned = 0;
  int carCount = 0;
  int trackCount = 0;
  std::unique_ptr<RCarInfo[]> car;
  std::unique_ptr<RTrackInfo[]> track;
};

// Renames a folder without ever replacing an existing one; false (errno set) on a clash or
// failure.
bool tvRenameNoReplace(const char* from, const char* to);
// "Qualifying", "Qualifying+Racing", "Racing" for event types 0, 1, 2; "<?eventType?>" else.
const char* tvGetEventTypeName(int type);
