/*
 * Keeps one driver's laps and odometer per track in an ini tree that is opened for a load or save
 * and written back when it is deleted. The track name, stripped to letters, forms the keys, so it
 * must be set before Load or Save can reach a track's entries. SaveAll builds on Save by holding
 * the tree open for one more entry.
 */
#include "sim/race/rdriverprofile.h"

#include <cstdio>
#include <string>

#include "naxo/core/qinfo.h"
#include "sim/race/tv.h"
#include "sim/track/rtrack.h"
#include "sim/vehicle/rcar.h"

namespace {
// "<head><clean track name><tail>", e.g. results.LeMansh or driving.LeMansh.odometer.
std::string Key(const char* head, const char* cleanTrack, const char* tail = "") {
  return std::string(head) + cleanTrack + tail;
}
}  // namespace

RDriverProfile::RDriverProfile(const char* profileName)
    : name(profileName && *profileName ? profileName : "default") {}

RDriverProfile::~RDriverProfile() {
  CloseIni();
}

void RDriverProfile::CloseIni() {
  // Deleting the tree writes it back when it was changed.
  ini.reset();
}

// Digits, spaces and punctuation drop out, so "Le Mans 24h" gives "LeMansh"; a null text gives an
// empty string, and letters past the 255th are cut.
const char* RDriverProfile::CleanName(const char* text) {
  static char buffer[256];
  int n = 0;
  for (const char* p = text ? text : ""; *p && n < static_cast<int>(sizeof buffer) - 1; p++)
    if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) buffer[n++] = *p;
  buffer[n] = 0;
  return buffer;
}

void RDriverProfile::Open() {
  CloseIni();
  const std::string path = std::string("data/drivers/") + name.cstr() + "/driver.ini";
  ini = std::make_unique<QInfo>(path.c_str(), QInfo::QUIET);
}

bool RDriverProfile::Load() {
  Open();
  ini->GetString("misc.name", &displayName, "");
  ini->GetString("misc.country", &country, "");
  age = ini->GetInt("misc.age", 0);
  if (trackName.IsEmpty()) return false;
  // Copied out of CleanName's static buffer, which the next call overwrites.
  const std::string clean = CleanName(trackName.cstr());
  results.Load(ini.get(), Key("results.", clean.c_str()).c_str());
  odometer = ini->GetFloat(Key("driving.", clean.c_str(), ".odometer").c_str(), 0.0f);
  CloseIni();
  return true;
}

bool RDriverProfile::Save(int keepOpen) {
  if (trackName.IsEmpty()) return false;
  // A profile that has never been saved has no folder yet; its results must not be lost.
  tvMakeDataFolder((std::string("drivers/") + name.cstr()).c_str());
  Open();
  const std::string clean = CleanName(trackName.cstr());
  results.SaveIfModified(ini.get(), Key("results.", clean.c_str()).c_str());
  char value[64];
  // The odometer member is left as loaded, so repeated saves don't add the car's distance twice:
  // 1000 stored and 50 driven writes 1050 each time.
  std::snprintf(value, sizeof value, "%f", static_cast<double>(GetOdometer()));
  ini->SetString(Key("driving.", clean.c_str(), ".odometer").c_str(), value);
  if (!(keepOpen & 1)) CloseIni();
  return true;
}

void RDriverProfile::SaveAll(const RTrack* track) {
  // Bit 0 keeps the tree open, as ini would otherwise be null at the SetString below.
  if (!Save(1)) return;
  if (track) {
    const std::string clean = CleanName(trackName.cstr());
    ini->SetString(Key("results.", clean.c_str(), ".name").c_str(), track->GetName().cstr());
  }
  CloseIni();
}

float RDriverProfile::GetOdometer() const {
  return car ? odometer + car->GetOdometer() : odometer;
}

void tvMakeAIDriverName(int index, qstring* out) {
  if (!out) return;
  char text[32];
  std::snprintf(text, sizeof text, "AI-%d", index + 1);
  *out = text;
}
