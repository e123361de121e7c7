/*
 * Builds a ranking by copying each car's lap timing into a fixed array and sorting it with a
 * comparison chosen by kind. The kind must be set before Fill, since it decides both what the time
 * and distance fields hold and how entries compare. Penalties come from the host and are worked
 * into the values before the sort.
 */
#include "sim/race/rstandings.h"

#include "naxo/core/qinfo.h"
#include "physics/prandom15.h"
#include "sim/race/rscene.h"
#include "sim/race/rscenehost.h"

namespace {
// A missing best lap ranks behind every real one.
constexpr int kNoBestLap = 99999999;
int RankedBestLap(int ms) {
  return ms == 0 ? kNoBestLap : ms;
}
}  // namespace

// Keeps the order given; Sort is not run here.
void RStandings::SetEntries(const Entry* entries, int n) {
  if (n < 0) n = 0;
  if (n > kMaxEntries) n = kMaxEntries;
  for (int i = 0; i < n; i++)
    entry[i] = entries[i];
  count = n;
}

void RStandings::Fill(const RScene* scene) {
  count = 0;
  if (!scene) return;
  RSceneHost* host = scene->GetHost();
  const QInfo* ini = host ? host->GetMainIni() : nullptr;
  const bool fake = ini && ini->GetInt("dev.fake_laptime", 0) != 0;
  const int cars = scene->GetCarCount();
  for (int b = 0; b < cars && b < kMaxEntries; b++) {
    const RCar* car = scene->GetCar(b);
    Entry& e = entry[count++];
    e = Entry();
    e.carIndex = b;
    e.gridSlot = host ? host->GetGridSlot(car) : -1;
    e.penalty = host ? host->GetCarPenalty(car) : 0;
    e.laps = scene->GetCurLapOf(b);
    // A car with no start time for lap 0 keeps distance and time at 0.
    if (scene->GetLapStartTimeOf(b, 0) > 0) {
      e.distance = host ? static_cast<int>(host->GetCarDistance(car)) : 0;
      if (kind == KIND_DISTANCE) {
        e.time = host ? host->GetRaceTime(car) : 0;
        // The penalty is taken off the distance here: 5200 with a penalty of 300 ranks as 4900,
        // and a negative result is raised to 0 below.
        e.distance -= e.penalty;
      } else {
        e.time = scene->GetLapStartTimeOf(b, e.laps) + e.penalty;
      }
    }
    e.bestLap = scene->GetBestLapTimeOf(b);
    if (fake) {
      if (host) host->Print("dev.fake_laptime=1, faking time/dist\n");
      e.distance = 1000 + PRandom15() % 5000;
      e.bestLap = 60000 + PRandom15() % 20000;
    }
    if (e.distance < 0) e.distance = 0;
  }
  Sort();
}

bool RStandings::Better(const Entry& a, const Entry& b) const {
  switch (kind) {
    case KIND_LAPS:
      return a.laps > b.laps || (a.laps == b.laps && a.time < b.time);
    case KIND_DISTANCE:
      return a.distance > b.distance;
    default:
      return RankedBestLap(a.bestLap) < RankedBestLap(b.bestLap);
  }
}

void RStandings::Sort() {
  for (int i = 0; i < count; i++) {
    // After pass i, entry[i] holds the best of the rest. Best laps 0, 71000, 70500 end as 70500,
    // 71000, 0.
    for (int j = i + 1; j < count; j++) {
      if (Better(entry[j], entry[i])) {
        const Entry swap = entry[i];
        entry[i] = entry[j];
        entry[j] = swap;
      }
    }
  }
}
