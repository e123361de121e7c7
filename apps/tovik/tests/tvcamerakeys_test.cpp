// The keypad's camera control on the camera numbers, with keys held through the event callback.
#include "apps/tovik/tvcamerakeys.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "apps/tovik/tvevents.h"
#include "naxo/app/qevent.h"
#include "sim/race/rmanager.h"
#include "testsupport/tempdir.h"

namespace {

// Keypad digits follow each other from 96, so the 4 is code 100.
constexpr int kPad0 = 96, kCtrl = 17;

// Gives each test its own RManager and drives the camera code by key events. Which keys are held
// is kept outside the fixture, so a key left down would reach the next test; TearDown therefore
// releases all 256 codes.
class CameraKeys : public ::testing::Test {
 protected:
  void SetUp() override { m = std::make_unique<RManager>(0); }
  void TearDown() override {
    for (int code = 0; code < 256; code++)
      Key(code, false);
    m.reset();
  }
  static void Key(int code, bool down) {
    QEvent e;
    e.type = down ? QEVENT_KEY_PRESS : QEVENT_KEY_RELEASE;
    e.code = code;
    // Goes through the event callback, so the held keys are recorded the way the camera functions
    // read them.
    eventFunc(&e);
  }
  static void Hold(std::initializer_list<int> pads, bool down = true) {
    for (int p : pads)
      Key(kPad0 + p, down);
  }
  TempDir dir;
  std::unique_ptr<RManager> m;
};

// A step that would leave the range is dropped whole, not cut short: 179.5 stays instead of going
// to 180.5, and 1.5 stays instead of going to 0.5.
TEST_F(CameraKeys, FieldOfViewStaysBelowAHalfTurn) {
  struct Case {
    float fov;
    int direction;
    float want;
  } cases[] = {{178.5f, 1, 179.5f}, {179.5f, 1, 179.5f}, {60.0f, 1, 61.0f},
               {2.5f, -1, 1.5f},    {1.5f, -1, 1.5f},    {60.0f, -1, 59.0f}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(tvStepFov(c.fov, c.direction), c.want) << c.fov << " " << c.direction;
}

TEST_F(CameraKeys, RatesRiseToTheirLimitsAndDecay) {
  TvCameraUser cam;
  Hold({4});
  // Each call adds 1.5. After 46 calls the rate is 69, still below 70, so one more step is taken
  // and it stops at 70.5.
  for (int i = 0; i < 100; i++)
    tvCarCameraKeys(&cam);
  EXPECT_FLOAT_EQ(cam.angleRate[1], 70.5f);  // tested before the step: past the limit by 0.5
  Hold({4}, false);
  tvCarCameraKeys(&cam);
  EXPECT_FLOAT_EQ(cam.angleRate[1], 69.0f);
  // 46 calls bring 69 down to 0; the rest show that it stays there.
  for (int i = 0; i < 100; i++)
    tvCarCameraKeys(&cam);
  EXPECT_FLOAT_EQ(cam.angleRate[1], 0.0f);  // toward 0, never past it
}

TEST_F(CameraKeys, KeyTable) {
  // which: 0..2 the angle rates x..z, 3..5 the offset rates x..z.
  const struct {
    const char* name;
    std::initializer_list<int> pads;
    bool ctrl;
    int which;
    float want;
  } cases[] = {
      {"4 turns up the y angle", {4}, false, 1, 1.5f},
      {"6 turns it down", {6}, false, 1, -1.5f},
      {"4 and 6 cancel", {4, 6}, false, 1, 0.0f},
      {"8 raises the x angle", {8}, false, 0, 1.5f},
      {"2 lowers it", {2}, false, 0, -1.5f},
      {"7 lowers the z angle", {7}, false, 2, -1.5f},
      {"9 raises it, also with Ctrl", {9}, true, 2, 1.5f},
      {"Ctrl+4 raises the x offset", {4}, true, 3, 0.2f},
      {"Ctrl+6 lowers it", {6}, true, 3, -0.2f},
      {"Ctrl+8 lowers the y offset", {8}, true, 4, -0.2f},
      {"Ctrl+2 raises it", {2}, true, 4, 0.2f},
      {"Ctrl+4 leaves the angles", {4}, true, 1, 0.0f},
      {"1 lowers the z offset", {1}, false, 5, -0.2f},
      {"3 raises it", {3}, false, 5, 0.2f},
  };
  for (const auto& c : cases) {
    TvCameraUser cam;
    if (c.ctrl) Key(kCtrl, true);
    Hold(c.pads);
    tvCarCameraKeys(&cam);
    // The keys are let go before the next case, which would otherwise see both sets held.
    Hold(c.pads, false);
    Key(kCtrl, false);
    // A which of 4 is offsetRate[1], the y offset.
    const float got = c.which < 3 ? cam.angleRate[c.which] : cam.offsetRate[c.which - 3];
    EXPECT_FLOAT_EQ(got, c.want) << c.name;
  }
}

TEST_F(CameraKeys, FiveResetsEverything) {
  TvCameraUser cam;
  cam.angle[0] = 10.0f;
  cam.offset[2] = -1.0f;
  cam.angleRate[1] = 30.0f;
  cam.offsetRate[0] = 2.0f;
  // The 4 is held as well, to show that the reset wins: the y angle rate ends at 0, not at 1.5.
  Hold({5, 4});
  tvCarCameraKeys(&cam);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(cam.angle[i], 0.0f);
    EXPECT_EQ(cam.offset[i], 0.0f);
    EXPECT_EQ(cam.angleRate[i], 0.0f);
    EXPECT_EQ(cam.offsetRate[i], 0.0f);
  }
}

TEST_F(CameraKeys, EditCameraMovesBySpeedAndFrameTime) {
  float p[3] = {0.0f, 0.0f, 0.0f};
  // The 6 adds to x, the 2 takes from y and the 1 adds to z, although the 1 lowers the z offset of
  // the car camera.
  Hold({6, 2, 1});
  tvEditCameraParams(p, 0.02f);  // d = 50 x 0.02 = 1
  EXPECT_FLOAT_EQ(p[0], 1.0f);
  EXPECT_FLOAT_EQ(p[1], -1.0f);
  EXPECT_FLOAT_EQ(p[2], 1.0f);
  // The first three keys are still down, so each axis now has both of its keys held.
  Hold({4, 8, 3});
  tvEditCameraParams(p, 0.02f);  // every pair held: they cancel
  EXPECT_FLOAT_EQ(p[0], 1.0f);
  EXPECT_FLOAT_EQ(p[1], -1.0f);
  EXPECT_FLOAT_EQ(p[2], 1.0f);
}

}  // namespace
