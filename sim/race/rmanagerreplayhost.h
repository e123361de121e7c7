// RManagerReplayHost: the recordings' view of the running race as the manager holds it: the
// main ini, the scene and clock, the loaded track, cars for a loaded file and the skid marks
// of played frames. Owned by the manager, which outlives it.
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
  // Played skid strips go to the world's skid marks under their recorded numbers.
  void StartSkidStrip(int strip) override;
  void AddSkidPoint(int strip, const DVector3& pos, float intensity, float width) override;
  void EndSkidStrip(int strip) override;

 private:
  RManager* manager;
};
