// Car cameras: the keys of a camera group, the rigid placement that follows the car's yaw, pitch
// and roll, the springs' time constant and a shake that a seed repeats.
#include "sim/vehicle/rcamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "naxo/core/qinfo.h"
#include "physics/prandom15.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

constexpr float kPi = 3.14159265f;

// Only the four entries of a turn about y are set; the other five stay as DMatrix3's constructor
// leaves them, so the result is a rotation only if a new matrix is the identity. For 90 degrees
// the entries at (0, 2) and (2, 0) become 1 and -1, which points the car's z axis along world +x.
DMatrix3 Yaw(float deg) {
  const float a = deg * kPi / 180, c = std::cos(a), s = std::sin(a);
  DMatrix3 m;
  m.Set(0, 0, c);
  m.Set(0, 2, s);
  m.Set(2, 0, -s);
  m.Set(2, 2, c);
  return m;
}

// The parameter is a reference to an array of exactly nine floats, so a table of another size does
// not compile. The values go into m.m in the order written, row by row.
DMatrix3 Rows(const float (&r)[9]) {
  DMatrix3 m;
  for (int i = 0; i < 9; i++)
    m.m[i] = r[i];
  return m;
}

// The difference of two angles in degrees, within -180..180.
float AngleDiff(float a, float b) {
  // fmod keeps the sign of its first argument and stays within 360 either way, so one correction
  // by a full turn is enough: 10 and 350 give -340, then 20.
  float d = std::fmod(a - b, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

DVector3 EyeOf(const DCamera& c) {
  DVector3 eye;
  c.GetFrom(eye);
  return eye;
}

// The car is never loaded here; the tests rely on its cameras and body existing from construction.
// Members are destroyed in reverse order, so the car is gone before the temporary directory is.
class CarCamera : public testing::Test {
 protected:
  TempDir dir;
  RCar car{"none", 0};
  RCamera& Cam(int i) { return *car.GetCamera(i); }
  // Writes the pose straight into the body without running a physics step, so a camera sees it at
  // its next Update().
  void Place(const DVector3& p, const DMatrix3& m) {
    car.GetBody()->position = p;
    car.GetBody()->SetOrientation(m);
  }
};

TEST_F(CarCamera, LoadsItsGroupAndWarnsOfAnUnknownModel) {
  // The number in the group name is the camera's index: camera2 is read by Cam(2) and camera3 by
  // Cam(3), while Cam(5) finds no group at all.
  TempDir::WriteFile("car.ini",
                     "camera2\n{\n  offset\n  {\n    x=1\n    y=2\n    z=3\n  }\n  angle\n  {\n"
                     "    x=10\n  }\n  follow\n  {\n    yaw=1\n    roll=1\n    velocity=1\n  }\n"
                     "  fov=45\n  project_left=0.25\n  wheels=0\n  model=7\n  name=side\n}\n"
                     "camera3\n{\n  model=2\n  src\n  {\n    k=50\n  }\n  offset_to\n  {\n"
                     "    z=4\n  }\n}\n");
  QInfo ini("car.ini");
  WarningCapture w;
  ASSERT_TRUE(Cam(2).Load(&ini));
  EXPECT_EQ(w.Count("RCamera:Load(); model 7 is unknown"), 1);
  // wheels=0 sets a flag, NO_WHEELS, rather than clearing one. The unknown model 7 adds no model
  // bit and leaves the spring mode at 0.
  EXPECT_EQ(Cam(2).flags, RCamera::FOLLOW_YAW | RCamera::FOLLOW_ROLL | RCamera::FOLLOW_VELOCITY |
                              RCamera::NO_WHEELS);
  EXPECT_EQ(Cam(2).springMode, 0);
  EXPECT_FLOAT_EQ(Cam(2).offset.z, 3);
  EXPECT_FLOAT_EQ(Cam(2).angle.x, 10);
  EXPECT_FLOAT_EQ(Cam(2).fov, 45);
  EXPECT_FLOAT_EQ(Cam(2).projectLeft, 0.25f);
  // project_right is missing from the group, so a group that is present still gets defaults key by
  // key.
  EXPECT_FLOAT_EQ(Cam(2).projectRight, 1);
  EXPECT_STREQ(Cam(2).name.cstr(), "side");
  ASSERT_TRUE(Cam(3).Load(&ini));
  // The model key alone gives both the MODEL_2 flag and spring mode 1; the group has no key for
  // the mode itself.
  EXPECT_EQ(Cam(3).flags, RCamera::MODEL_2);
  EXPECT_EQ(Cam(3).springMode, 1);
  EXPECT_FLOAT_EQ(Cam(3).src->k, 50);
  EXPECT_FLOAT_EQ(Cam(3).offsetTo.z, 4);
  // Defaults of a camera without a group.
  ASSERT_TRUE(Cam(5).Load(&ini));
  EXPECT_EQ(Cam(5).flags, 0);
  EXPECT_FLOAT_EQ(Cam(5).offset.y, -1);
  EXPECT_FLOAT_EQ(Cam(5).offset.z, -5);
  EXPECT_FLOAT_EQ(Cam(5).angle.x, 0);
  EXPECT_STREQ(Cam(5).name.cstr(), "defaultCam");
}

TEST_F(CarCamera, YawFollowsTheCarOnlyWhenAsked) {
  const struct {
    int follow;
    float carYaw;
    // A followed yaw is subtracted from the camera's own 180 degrees, since the camera's yaw runs
    // opposite to Yaw(): a car at 90 gives 180 - 90 = 90, and one at -90 gives 270.
    float wantYaw;
  } cases[] = {{0, 0, 180}, {0, 90, 180}, {1, 0, 180}, {1, 90, 90}, {1, -90, 270}};
  for (const auto& c : cases) {
    RCamera& cam = Cam(0);
    cam.flags = c.follow ? RCamera::FOLLOW_YAW : 0;
    cam.angle = DVector3(0, 180, 0);
    cam.offset = DVector3(0, 0, -6);
    Place(DVector3(10, 0, 20), Yaw(c.carYaw));
    cam.Update();
    const DCamera& zq = *cam.GetZQCamera();
    EXPECT_EQ(zq.method, DCamera::METHOD_PIVOT_SHEAR);
    EXPECT_NEAR(zq.yaw, c.wantYaw, 1e-3) << c.follow << " " << c.carYaw;
    // Following, the camera stays 6 m behind the car whichever way the car faces.
    if (c.follow) {
      const float a = c.carYaw * kPi / 180;
      // (sin a, 0, cos a) is the car's forward direction. At 90 degrees the expected eye is (10 -
      // 6, 0, 20) = (4, 0, 20).
      const DVector3 behind = DVector3(10, 0, 20) - DVector3(std::sin(a), 0, std::cos(a)) * 6;
      EXPECT_NEAR(EyeOf(zq).Distance(behind), 0, 1e-3) << c.carYaw;
    }
  }
}

TEST_F(CarCamera, RollAndPitchFollowTheCarAlsoOnItsRoof) {
  const float s30 = 0.5f, c30 = std::sqrt(3.0f) / 2;
  const struct {
    const char* what;
    float rows[9];
    float wantRoll;
    float wantPitch;
  } cases[] = {
      {"upright", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, 0},
      {"rolled 30", {c30, -s30, 0, s30, c30, 0, 0, 0, 1}, 30, 0},
      {"on its roof", {-1, 0, 0, 0, -1, 0, 0, 0, 1}, 180, 0},
      // Nose straight down: the second row's first pair is zero; the first row gives the roll.
      {"nose down, turned 30", {c30, -s30, 0, 0, 0, -1, s30, c30, 0}, 30, 90},
  };
  RCamera& cam = Cam(1);
  cam.flags = RCamera::FOLLOW_ROLL | RCamera::FOLLOW_PITCH;
  // Non-zero base angles show that the car's pitch and roll are added to the camera's own and do
  // not replace them.
  cam.angle = DVector3(5, 0, 2);
  for (const auto& c : cases) {
    Place(DVector3(), Rows(c.rows));
    cam.Update();
    // Compared modulo a full turn, because on its roof the expected roll is 2 + 180 = 182, which
    // may equally be reported as -178.
    EXPECT_NEAR(AngleDiff(cam.GetZQCamera()->roll, 2 + c.wantRoll), 0, 1e-3) << c.what;
    EXPECT_NEAR(cam.GetZQCamera()->pitch, 5 + c.wantPitch, 1e-3) << c.what;
  }
}

TEST_F(CarCamera, SpringCameraSettlesWithItsTimeConstant) {
  // k 100, mass 1, damping 20: critically damped, time constant 0.1 s; the gap shrinks as
  // (1 + t / 0.1) exp(-t / 0.1).
  RCamera& cam = Cam(3);
  cam.springMode = 1;
  cam.src->k = 100;
  cam.src->damping = 20;
  cam.src->maxDist = 100;
  cam.offset = DVector3(0, 2, -7);
  Place(DVector3(), Yaw(0));
  cam.Update();
  // Comes after the first Update() so that the loop below starts from this displaced position.
  cam.src->Reset(DVector3(10, 2, -7), nullptr);  // 10 m beside its target
  const DVector3 target(0, 2, -7);
  for (const float t : {0.1f, 0.3f, 1.0f}) {
    // Half a millisecond of slack keeps rounding in the float clock from adding a step. The clock
    // is not reset between the three times, so each one continues from the last.
    while (cam.time < t - 0.0005f) {
      cam.Integrate();
      cam.Update();
    }
    // The expected gaps are about 7.36 m, 1.99 m and 0.005 m. For the last one the fixed
    // centimetre of tolerance decides, as one percent of it would be far below the error of the
    // steps.
    const float want = 10 * (1 + t / 0.1f) * std::exp(-t / 0.1f);
    EXPECT_NEAR(cam.GetZQCamera()->from.Distance(target), want, 0.01f + want * 0.01f) << t;
  }
  // Looking along the car at its look-at point, the picture stands upright.
  EXPECT_GT(cam.GetZQCamera()->up.y, 0.99f);
}

TEST_F(CarCamera, ShakeRepeatsWithTheSeed) {
  // The generator is shared by the whole process, so its state is put back once the runs are done.
  const unsigned saved = PRandomState();
  auto run = [&](unsigned seed) {
    PRandomSeed(seed);
    // A new camera for each run, so that no spring or shake state carries over and the seed is the
    // only difference.
    RCamera cam(&car);
    cam.springMode = 1;
    cam.GetZQCamera()->shaker.maxAmplitude = 0.05f;
    cam.GetZQCamera()->shaker.period = 0.07f;
    Place(DVector3(), Yaw(0));
    std::vector<float> heights;
    for (int i = 0; i < 400; i++) {
      cam.Integrate();
      cam.Update();
      heights.push_back(cam.GetZQCamera()->from.y);
    }
    return heights;
  };
  const std::vector<float> a = run(7), b = run(7), c = run(8);
  PRandomSeed(saved);
  // Exact equality of the floats is intended: the same seed must repeat every step, not merely
  // come close.
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  float most = 0;
  for (float h : a)
    most = std::max(most, std::fabs(h - (-1.0f)));  // the rest height is the offset's y
  // The lower bound proves that the camera really shakes; the upper one is maxAmplitude plus a
  // little for rounding.
  EXPECT_GT(most, 0.001f);
  EXPECT_LE(most, 0.05f + 1e-5f);
}

TEST(DemoCarCameras, EveryCameraGroupLoadsWithoutWarnings) {
  TempDir dir;
  namespace fs = std::filesystem;
  const fs::path cars = fs::path(TOVIK_SOURCE_DIR) / "data" / "cars";
  // The parent has to exist first, because copying a directory creates the target itself but not
  // the folders above it.
  fs::create_directories("data/cars");
  fs::copy(cars / "default", "data/cars/default", fs::copy_options::recursive);
  fs::copy(cars / "tovik_r1", "data/cars/tovik_r1", fs::copy_options::recursive);
  WarningCapture w;
  RCar car("tovik_r1", 0);
  ASSERT_TRUE(car.Load());
  EXPECT_EQ(w.Count("RCamera"), 0) << w.All();
  EXPECT_STREQ(car.GetCamera(0)->name.cstr(), "chase");
  EXPECT_EQ(car.GetCamera(0)->flags, RCamera::FOLLOW_YAW);
  // Masked, so that the demo camera may carry other flags as well; camera 0 above is compared
  // whole.
  EXPECT_EQ(car.GetCamera(1)->flags & RCamera::MODEL_1, RCamera::MODEL_1);
  EXPECT_EQ(car.GetCamera(3)->springMode, 1);
  EXPECT_EQ(car.GetCurrentCamera(), car.GetCamera(0));
  EXPECT_EQ(car.GetCamera(10), nullptr);
}

}  // namespace
