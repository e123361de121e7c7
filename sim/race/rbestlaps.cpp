#include "sim/race/rbestlaps.h"

#include <cstdio>
#include <ctime>

#include "naxo/core/qinfo.h"
#include "sim/vehicle/rcar.h"

namespace {
// "<prefix>.best<i>.<field>"
void Key(char (&out)[256], const char* prefix, int i, const char* field) {
  std::snprintf(out, sizeof(out), "%s.best%d.%s", prefix ? prefix : "", i, field);
}
}  // namespace

bool RBestLaps::Load(const QInfo* ini, const char* prefix) {
  char key[256];
  for (int i = 0; i < kMaxEntries; i++) {
    if (!ini) {
      laptime[i] = date[i] = flags[i] = 0;
      car[i] = "";
      carId[i] = "";
      continue;
    }
    Key(key, prefix, i, "laptime");
    laptime[i] = ini->GetInt(key, 0);
    Key(key, prefix, i, "date");
    date[i] = ini->GetInt(key, 0);
    Key(key, prefix, i, "car");
    ini->GetString(key, &car[i], "");
    Key(key, prefix, i, "car_id");
    ini->GetString(key, &carId[i], "");
    Key(key, prefix, i, "flags");
    flags[i] = ini->GetInt(key, 0);
  }
  modified = false;
  return true;
}

bool RBestLaps::Save(QInfo* ini, const char* prefix) {
  if (!modified || !ini) return true;
  char key[256];
  for (int i = 0; i < kMaxEntries; i++) {
    Key(key, prefix, i, "laptime");
    ini->SetInt(key, laptime[i]);
    Key(key, prefix, i, "date");
    ini->SetInt(key, date[i]);
    Key(key, prefix, i, "car");
    ini->SetString(key, car[i]);
    Key(key, prefix, i, "car_id");
    ini->SetString(key, carId[i]);
    Key(key, prefix, i, "flags");
    ini->SetInt(key, flags[i]);
  }
  ini->Write();
  modified = false;
  return true;
}

void RBestLaps::Insert(int lapTimeMs, const RCar* c) {
  // The car is known by the folder it was made from, which a later race finds again.
  Insert(lapTimeMs, c ? c->GetCarName() : "", c ? c->GetFolderName() : "");
}

void RBestLaps::Insert(int t, const char* carName, const char* id) {
  // 0 marks an empty entry; such a "lap" would break the ordering of the table.
  if (t <= 0) return;
  for (int i = 0; i < kMaxEntries; i++) {
    if (laptime[i] != 0 && laptime[i] <= t) continue;
    for (int j = kMaxEntries - 1; j > i; j--) {
      laptime[j] = laptime[j - 1];
      date[j] = date[j - 1];
      car[j] = car[j - 1];
      carId[j] = carId[j - 1];
      flags[j] = flags[j - 1];
    }
    laptime[i] = t;
    // The low 32 bits of the 64-bit time, as the file stores it.
    date[i] = static_cast<int>(
        static_cast<unsigned>(static_cast<unsigned long long>(std::time(nullptr))));
    flags[i] = 0;
    car[i] = carName ? carName : "";
    carId[i] = id ? id : "";
    modified = true;
    return;
  }
}
