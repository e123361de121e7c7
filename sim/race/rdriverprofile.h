// RDriverProfile: a driver's stored profile (name, car, track, records); the
// manager holds up to 50, one per grid slot.
#pragma once

#include "naxo/core/qstring.h"

class RDriverProfile {
 public:
  explicit RDriverProfile(const char* profileName);
  ~RDriverProfile() = default;
  RDriverProfile(const RDriverProfile&) = delete;
  RDriverProfile& operator=(const RDriverProfile&) = delete;

  // Reads the profile of that name; counts the loads.
  void Load();
  const qstring& GetName() const { return name; }
  int GetLoadCount() const { return loads; }

 private:
  qstring name;
  int loads = 0;
};
