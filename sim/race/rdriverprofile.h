// RDriverProfile: a driver's name, country and age, the ten best laps per track and the
// odometer per track, kept in data/drivers/<profile>/driver.ini. The manager holds up to 50,
// one per grid slot; a car linked to one offers it its laps, and the scene saves it when the
// manager pauses.
#pragma once

#include <memory>

#include "naxo/core/qstring.h"
#include "sim/race/rbestlaps.h"

class QInfo;
class RCar;
class RTrack;

class RDriverProfile {
 public:
  // A null or empty name gives the profile "default".
  explicit RDriverProfile(const char* profileName);
  ~RDriverProfile();
  RDriverProfile(const RDriverProfile&) = delete;
  RDriverProfile& operator=(const RDriverProfile&) = delete;

  void SetTrackName(const char* text) { trackName = text ? text : ""; }
  const qstring& GetTrackName() const { return trackName; }
  // Closes an open ini and opens this profile's driver.ini.
  void Open();
  // Reads the driver's details, and with a track name that track's laps and odometer. False
  // (the ini left open) when there is no track name.
  bool Load();
  // Writes the track's laps (when changed) and odometer; bit 0 of keepOpen keeps the ini
  // open. False with no track name.
  bool Save(int keepOpen = 0);
  // Save, the track's full name beside its entries, then the file.
  void SaveAll(const RTrack* track);
  // The stored odometer plus the linked car's.
  float GetOdometer() const;
  // The letters-only form of a name (A-Z, a-z), in one static buffer valid until the next call.
  static const char* CleanName(const char* text);

  const qstring& GetName() const { return name; }
  const qstring& GetDisplayName() const { return displayName; }
  void SetDisplayName(const char* text) { displayName = text ? text : ""; }
  const qstring& GetCountry() const { return country; }
  int GetAge() const { return age; }
  const qstring& GetSpare() const { return spare; }
  void SetSpare(const char* text) { spare = text ? text : ""; }
  RCar* GetCar() const { return car; }
  void SetCar(RCar* c) { car = c; }
  RBestLaps& GetResults() { return results; }
  const RBestLaps& GetResults() const { return results; }
  bool IsIniOpen() const { return ini != nullptr; }

 private:
  void CloseIni();

  qstring name;
  qstring displayName;
  qstring country;
  int age = 0;
  std::unique_ptr<QInfo> ini;
  qstring trackName;
  qstring spare;
  RCar* car = nullptr;
  float odometer = 0;
  RBestLaps results;
};

// "AI-" and index + 1.
void tvMakeAIDriverName(int index, qstring* out);
