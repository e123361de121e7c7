// Track cameras: zoom by the car's place, range tests, the dolly, the keyframed path flown by the
// car's road distance, the look at the grid without a car, and the camera table of special.ini.
#include "sim/track/rtrackcam.h"

#include <gtest/gtest.h>

#include <string>

#include "naxo/core/qinfo.h"
#include "sim/track/ddirectortrack.h"
#include "sim/track/rtrack.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "testsupport/tempdir.h"
#include "tracktestutil.h"
#include "zq/camera/drail.h"

namespace {

const char* kTrackIni = "track.name=Cam Ring\ntrack.id=cam_ring\ntrack.version=050\n";

// Eleven lines 20 m apart along +z, 10 m wide; the loop closes from z = 200 back to 0, so
// the lap is 400 m.
std::string Spline() {
  std::string s = "lines.count=11\n";
  for (int i = 0; i <= 10; i++) {
    const std::string z = std::to_string(i * 20);
    s += "line" + std::to_string(i) + ".cp0=0 0 " + z + "\nline" + std::to_string(i) +
         ".cp1=10 0 " + z + "\n";
  }
  return s;
}

class TrackCam : public testing::Test {
 protected:
  bool Load(const std::string& special) {
    const std::string folder = MakeTrackFolder("t", IniText(kTrackIni));
    TempDir::WriteFile(folder + "/special.ini", IniText(special));
    TempDir::WriteFile(folder + "/spline.ini", IniText(Spline()));
    track.SetName("t");
    track.SetMainIni(mainIni.get());
    return track.Load();
  }
  // Puts the body in place directly, without a simulation step. A camera sees the new place at its
  // next Update().
  void CarAt(const DVector3& p) { car.GetBody()->position = p; }
  TempDir dir;
  std::unique_ptr<QInfo> mainIni = std::make_unique<QInfo>("main.ini", QInfo::QUIET);
  RTrack track;
  RCar car{"none", 0};
};

TEST_F(TrackCam, ZoomFollowsTheCarsPlace) {
  // The close zoom is 20, and the fixed flag keeps it even when the progress flag is set too. By
  // progress, which is z / 10 here, the zoom goes from 40 at -1 through 20 at 0 to 60 at 1, so z 5
  // gives 20 + 0.5 * 40 = 40. With no flag it follows the squared distance: x 5 gives 20 + 0.25 *
  // 20 = 25.
  const struct {
    int flags;
    DVector3 car;
    float want;
  } cases[] = {
      {RTrackCam::FLAG_FIXED_ZOOM, {0, 0, 7}, 20},
      {RTrackCam::FLAG_FIXED_ZOOM | RTrackCam::FLAG_PROGRESS_ZOOM, {0, 0, -30}, 20},
      {RTrackCam::FLAG_PROGRESS_ZOOM, {3, 0, 0}, 20},    // beside the camera: progress 0
      {RTrackCam::FLAG_PROGRESS_ZOOM, {0, 0, -10}, 40},  // progress -1: the edge
      {RTrackCam::FLAG_PROGRESS_ZOOM, {0, 0, -50}, 40},  // clamped to -1
      {RTrackCam::FLAG_PROGRESS_ZOOM, {0, 0, 10}, 60},   // progress 1: far
      {RTrackCam::FLAG_PROGRESS_ZOOM, {0, 0, 5}, 40},
      {0, {10, 0, 0}, 40},  // at the range's edge
      {0, {0, 0, 0}, 20},   // at the camera
      {0, {5, 0, 0}, 25},
  };
  RTrackCam cam(nullptr);
  // The progress is measured along the line from pos to pos2, so this point makes +z the forward
  // direction.
  cam.pos2 = DVector3(0, 0, 1);
  cam.radius = 10;
  cam.zoomEdge = 40;
  cam.zoomClose = 20;
  cam.zoomFar = 60;
  cam.SetCar(&car);
  for (const auto& c : cases) {
    cam.flags = c.flags;
    CarAt(c.car);
    cam.Update();
    EXPECT_NEAR(cam.zoom, c.want, 1e-4) << c.flags << " z " << c.car.z << " x " << c.car.x;
    EXPECT_FLOAT_EQ(cam.GetZQCamera()->fov, c.want);
  }
}

TEST_F(TrackCam, RangeTests) {
  RTrackCam cam(nullptr);
  cam.radius = 5;
  // Both calls have to work before SetCar().
  EXPECT_FALSE(cam.IsCarInRange());  // no car
  EXPECT_EQ(cam.GetProgress(), 0);
  cam.SetCar(&car);
  const struct {
    float d;
    bool in, out;
  } cases[] = {{4, true, false}, {6, false, false}, {9, false, false}, {11, false, true}};
  // Out of range isn't the opposite of in range: with a radius of 5, both are false at 6 and 9 m,
  // and out of range holds at 11 m.
  for (const auto& c : cases) {
    CarAt(DVector3(c.d, 0, 0));
    EXPECT_EQ(cam.IsCarInRange(), c.in) << c.d;
    EXPECT_EQ(cam.IsCarOutOfRange(), c.out) << c.d;
  }
}

TEST_F(TrackCam, DollyRidesWithTheCarsProgress) {
  RTrackCam cam(nullptr);
  cam.flags = RTrackCam::FLAG_DOLLY | RTrackCam::FLAG_PROGRESS_ZOOM;
  cam.pos = DVector3(0, 3, 0);
  cam.pos2 = DVector3(0, 3, 1);
  cam.posdolly = DVector3(10, 3, 0);
  cam.radius = 20;
  cam.SetCar(&car);
  // The eye slides from pos to posdolly as the progress goes from -1 to 1. With a radius of 20, z
  // -20 is the start, z 20 the end, and z 0 the middle at x 5.
  for (const auto& [z, want] : {std::pair{-20.0f, DVector3(0, 3, 0)}, {20.0f, DVector3(10, 3, 0)},
                                {0.0f, DVector3(5, 3, 0)}}) {
    CarAt(DVector3(0, 0, z));
    cam.Update();  // the eye takes the progress of the update before
    cam.Update();
    EXPECT_NEAR(cam.eye.Distance(want), 0, 1e-4) << z;
    // Without smoothing springs the camera stands at the eye and looks at the car.
    EXPECT_NEAR(cam.GetZQCamera()->from.Distance(want), 0, 1e-4);
    EXPECT_EQ(cam.GetZQCamera()->target, DVector3(0, 0, z));
  }
}

TEST_F(TrackCam, LoadsTheTableAndFliesItsPath) {
  ASSERT_TRUE(Load(
      "tcam.count=2\n"
      "tcam.cam0.pos.x=1\ntcam.cam0.pos.y=2\ntcam.cam0.pos.z=3\ntcam.cam0.radius=30\n"
      "tcam.cam0.flags=7\ntcam.cam0.zoom_close=25\ntcam.cam0.group=4\n"
      "tcam.cam0.cube.far=1 2 3\ntcam.cam0.src.k=80\n"
      "tcam.cam1.zoom_close=11\ntcam.cam1.zoom_edge=12\ntcam.cam1.zoom_far=13\n"
      "tcam.cam1.keyframes.count=2\n"
      "tcam.cam1.keyframes.keyframe0.t=100\ntcam.cam1.keyframes.keyframe0.x=-5\n"
      "tcam.cam1.keyframes.keyframe0.y=4\ntcam.cam1.keyframes.keyframe0.z=100\n"
      "tcam.cam1.keyframes.keyframe0.fov=30\n"
      "tcam.cam1.keyframes.keyframe1.t=140\ntcam.cam1.keyframes.keyframe1.x=-5\n"
      "tcam.cam1.keyframes.keyframe1.y=4\ntcam.cam1.keyframes.keyframe1.z=140\n"
      "tcam.cam1.keyframes.keyframe1.yaw=90\ntcam.cam1.keyframes.keyframe1.fov=50\n"));
  ASSERT_EQ(track.GetTrackCamCount(), 2);
  ASSERT_NE(track.GetTrackCamRail(), nullptr);
  EXPECT_EQ(track.GetTrackCamRail()->GetCameraCount(), 2);
  // After the load the director is already set to the first camera.
  EXPECT_EQ(track.GetTrackCamDirector()->GetCurrentCamera(), track.GetTrackCam(0)->GetZQCamera());
  RTrackCam* c0 = track.GetTrackCam(0);
  // The file has 7, which is 1 + 2 + 4; the bit of value 4 is dropped on loading.
  EXPECT_EQ(c0->flags, 3);  // the editor's selection is not kept
  EXPECT_EQ(c0->pos, DVector3(1, 2, 3));
  EXPECT_FLOAT_EQ(c0->radius, 30);
  EXPECT_EQ(c0->group, 4);
  EXPECT_EQ(c0->cubeFar, DVector3(1, 2, 3));
  EXPECT_FLOAT_EQ(c0->src->k, 80);
  EXPECT_FALSE(c0->HasKeyframes());

  // The path covers 100 .. 140 m of the 400 m lap, also a lap on.
  RTrackCam* c1 = track.GetTrackCam(1);
  ASSERT_TRUE(c1->HasKeyframes());
  EXPECT_FLOAT_EQ(c1->GetPath()->GetLength(), 400);
  // Distances are brought into one lap first: 520 - 400 and -280 + 400 are both 120, which is on
  // the path. 99 and 141 lie just outside its ends.
  for (const auto& [d, want] : {std::pair{120.0f, true}, {99.0f, false}, {520.0f, true},
                                {-280.0f, true}, {141.0f, false}})
    EXPECT_EQ(c1->ContainsDistance(d), want) << d;
  c1->SetCar(&car);
  // 120 m is halfway between the keyframes at 100 and 140. For the field of view and the yaw the
  // test asks just for values between those of the two keys, so it doesn't depend on the shape of
  // the curve.
  CarAt(DVector3(5, 0, 120));  // 120 m along the road
  c1->Update();
  const DCamera& zq = *c1->GetZQCamera();
  EXPECT_EQ(zq.method, DCamera::METHOD_PIVOT_SHEAR);
  EXPECT_NEAR(zq.from.z, 120, 1.0f);
  EXPECT_NEAR(zq.from.y, 4, 1e-3);
  EXPECT_GT(zq.fov, 30);
  EXPECT_LT(zq.fov, 50);
  EXPECT_GT(zq.yaw, 0);
  EXPECT_LT(zq.yaw, 90);
  EXPECT_FLOAT_EQ(c1->zoom, zq.fov);  // the zoom values play no part
  // At the last keyframe the path has to give that key's own values, 50 and 90.
  CarAt(DVector3(5, 0, 140));
  c1->Update();
  EXPECT_NEAR(c1->GetZQCamera()->fov, 50, 1e-3);
  EXPECT_NEAR(c1->GetZQCamera()->yaw, 90, 1e-3);

  // Saved and read back.
  QInfo out("out.ini", QInfo::QUIET);
  // The index picks the keys to write, and needn't be the camera's place in the table: camera 1 is
  // saved as 5 and read back as 5.
  c1->Save(&out, 5);
  RTrackCam back(&track);
  back.Load(&out, 5);
  EXPECT_FLOAT_EQ(back.zoomFar, 13);
  EXPECT_EQ(back.GetPath()->GetKeyFrameCount(), 2);
  c0->Save(&out, 6);
  // Loads into the same camera again, so the values of the second entry have to replace those of
  // the first.
  back.Load(&out, 6);
  EXPECT_EQ(back.group, 4);
  EXPECT_EQ(back.cubeFar, DVector3(1, 2, 3));
}

TEST_F(TrackCam, WithoutACarItLooksAtTheGrid) {
  ASSERT_TRUE(Load("tcam.count=1\ntcam.cam0.pos.y=10\ngrid.count=1\ngrid.pos0.from.x=5\n"
                   "grid.pos0.from.z=30\ngrid.pos0.to.x=5\ngrid.pos0.to.z=29\n"));
  RTrackCam* cam = track.GetTrackCam(0);
  // No car was set, so the target is the from point of grid place 0, while the camera stands at
  // its own position.
  cam->Update();
  EXPECT_EQ(cam->GetZQCamera()->target, DVector3(5, 0, 30));
  EXPECT_EQ(cam->GetZQCamera()->from, DVector3(0, 10, 0));
}

TEST_F(TrackCam, RoadDistanceAndPlaceAcross) {
  ASSERT_TRUE(Load("tcam.count=1\n"));
  // The place across is x / 10: 0 at cp0 and 1 at cp1. It isn't clamped, so x 12 beside the road
  // gives 1.2, and the height of 1 in the third case plays no part. The stretch that closes the
  // loop runs back over the same ground, so z 30 could also be 370 m; the way out is the one
  // expected.
  const struct {
    DVector3 p;
    float d, lateral;
  } cases[] = {{{5, 0, 0}, 0, 0.5f},     {{5, 0, 30}, 30, 0.5f}, {{2, 1, 170}, 170, 0.2f},
               {{10, 0, 50}, 50, 1.0f},  {{12, 0, 200}, 200, 1.2f}};
  for (const auto& c : cases) {
    // Starts at a value that none of the cases expects, so a result that was never written would
    // show.
    float lateral = -1;
    EXPECT_NEAR(track.GetTrackDistance(c.p, &lateral), c.d, 1e-3) << c.p.z;
    EXPECT_NEAR(lateral, c.lateral, 1e-4) << c.p.z;
  }
}

TEST_F(TrackCam, TableRefusesThe201st) {
  // The loader fills the table up to its limit, so the next camera added by hand is the first one
  // refused.
  ASSERT_TRUE(Load("tcam.count=200\n"));
  TrackMessages m;
  EXPECT_FALSE(track.AddTrackCam(new RTrackCam(&track)));
  EXPECT_EQ(m.Count("RTrack:AddTrackCam(); max (200) exceeded"), 1);
  EXPECT_EQ(track.GetTrackCamCount(), 200);
}

}  // namespace
