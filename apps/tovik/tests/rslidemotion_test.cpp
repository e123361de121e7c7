// The menu slides' slow motion: random values inside their ranges, the turn
// and zoom growing with the time, and a copy that goes on without a jump.
#include "apps/tovik/rslidemotion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "naxo/core/qrandom.h"

namespace {

// The time the motions see; it moves only when a test sets it.
int nowMs = 0;
int Clock() {
  return nowMs;
}

TEST(SlideMotion, RandomValuesStayInTheirRangesAndZoomingOutStartsLarger) {
  // The fixed seed makes each run draw the same values.
  QRandom random(7);
  RSlideMotion m(Clock);
  int zoomingIn = 0;
  int zoomingOut = 0;
  for (int i = 0; i < 200; i++) {
    m.Randomize(&random);
    // Each limit is half the width the value is drawn from: 1.5 for the spin gives 0.75.
    EXPECT_LE(std::abs(m.spin), 0.75f);
    EXPECT_LE(std::abs(m.zoom), 0.05f);
    EXPECT_LE(std::abs(m.tiltX), 5.0f);
    EXPECT_LE(std::abs(m.tiltY), 5.0f);
    EXPECT_LE(std::abs(m.angle), 5.0f);
    if (m.zoom > 0) {
      zoomingIn++;
      for (float s : {m.scaleX, m.scaleY, m.scaleZ}) {
        EXPECT_GE(s, 1.0f);
        EXPECT_LE(s, 1.1f);
      }
    } else {
      zoomingOut++;
      for (float s : {m.scaleX, m.scaleY}) {
        EXPECT_GE(s, 1.3f);
        EXPECT_LE(s, 1.5f);
      }
      EXPECT_EQ(m.scaleZ, 1.0f);
    }
  }
  // About half of the 200 draws should fall on each side; 50 leaves a wide margin and shows that
  // both branches ran.
  EXPECT_GT(zoomingIn, 50);
  EXPECT_GT(zoomingOut, 50);
}

TEST(SlideMotion, TurnAndZoomGrowWithTheTimeAndACopyGoesOnWithoutAJump) {
  nowMs = 1000;
  RSlideMotion m(Clock);
  m.Update();  // a new motion stands still
  EXPECT_EQ(m.rotation[2], 0.0f);
  EXPECT_EQ(m.scale[0], 1.0f);
  m.spin = 1.0f;
  m.zoom = -0.05f;
  m.tiltX = 3;
  m.tiltY = -2;
  m.angle = 4;
  m.scaleX = 1.4f;
  m.scaleY = 1.3f;
  m.scaleZ = 1;
  // Without this the motion would not be running and its elapsed time would stay 0.
  m.Restart();
  nowMs = 3000;  // two seconds on
  m.Update();
  EXPECT_FLOAT_EQ(m.rotation[0], 3);
  EXPECT_FLOAT_EQ(m.rotation[1], -2);
  EXPECT_FLOAT_EQ(m.rotation[2], 6);
  // 1.4 - 0.05 * 2 = 1.3.
  EXPECT_FLOAT_EQ(m.scale[0], 1.3f);
  EXPECT_FLOAT_EQ(m.scale[1], 1.2f);
  EXPECT_FLOAT_EQ(m.scale[2], 0.9f);

  RSlideMotion copy(Clock);
  // The copy takes over two seconds of elapsed time, so at the same moment it gives the same
  // picture.
  copy.CopyFrom(m);
  copy.Update();
  EXPECT_FLOAT_EQ(copy.rotation[2], m.rotation[2]);
  EXPECT_FLOAT_EQ(copy.scale[0], m.scale[0]);
  nowMs = 3500;
  copy.Update();
  // 2.5 seconds after the first motion's start, not 0.5 after the copy: 1 * 2.5 + 4 = 6.5.
  EXPECT_FLOAT_EQ(copy.rotation[2], 6.5f);
  EXPECT_EQ(copy.GetElapsed(), 2500);
}

}  // namespace
