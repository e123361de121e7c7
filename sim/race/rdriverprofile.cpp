#include "sim/race/rdriverprofile.h"

RDriverProfile::RDriverProfile(const char* profileName) : name(profileName) {}

void RDriverProfile::Load() {
  loads++;
}
