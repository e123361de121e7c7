// RManagerReplayHost: the recordings' view of the running race as the manager holds it: the
// main ini, the scene and clock, the loaded track and cars for a loaded file. Owned by the manager, which outlives it.
#pragma once

#include "sim/race/rreplayhost.h"

class RManager;

class RManagerReplayHost : public RReplayHost {
 public:
  explicit RManagerReplayHost(RManager* m) : manager(m) {}

  const QInfo* GetMainIni() const override;
  RScene* GetScene() const override;
  int GetSimTime() const override;
  const char* GetTrackName() const override;
  RCar* CreateCar(const char* folder) override;
  void SetRaceTrack(const char* name) override;

 private:
  RManager* manager;
};
