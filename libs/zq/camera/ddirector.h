// DDirector: decides step by step which camera of which rail is on the air.
// The base only holds the rails and the selection; DDirectorSimple,
// DDirectorGoodShot and the simulator's own directors derive from it. Rails
// and cameras are not owned. Random choices come from the director's own
// seeded generator, so that a seed replays the same cuts.
#pragma once

#include <vector>

#include "naxo/core/qrandom.h"
#include "zq/math/zqmath.h"

class DCamera;
class DRail;

class DDirector {
 public:
  DDirector() = default;
  DDirector(const DDirector&) = delete;
  DDirector& operator=(const DDirector&) = delete;
  virtual ~DDirector() {}

  virtual void Step(dfloat dt) { (void)dt; }

  void AddRail(DRail* rail);
  // Selects camera i of the rail and activates it; with a bad index the
  // rail reports it and no camera is selected.
  void SetCamera(DRail* rail, int i);

  const std::vector<DRail*>& GetRails() const { return rails; }
  DRail* GetCurrentRail() const { return currentRail; }
  DCamera* GetCurrentCamera() const { return currentCamera; }
  int GetCurrentCameraIndex() const { return currentIndex; }
  QRandom& GetRandom() { return random; }

 protected:
  // A random rail; the caller has checked that there is one.
  DRail* DrawRail();

  std::vector<DRail*> rails;
  DRail* currentRail = nullptr;
  DCamera* currentCamera = nullptr;
  int currentIndex = 0;
  QRandom random;
};
