// DDirectorGoodShot: holds the camera on the air while it reports a good
// shot, otherwise searches a random rail for one. The search is bounded per
// step, so that a rail without any good shot cannot stall the frame; the
// last camera tried then stays on the air as a plain shot.
#pragma once

#include "zq/camera/ddirector.h"

class DDirectorGoodShot : public DDirector {
 public:
  // Most random draws within one step.
  static constexpr int kMaxDraws = 32;

  void Step(dfloat dt) override;
};
