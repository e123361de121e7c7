// The scene's camera modes over a straight test track: the cycle of modes, the cameras inside a
// mode, the director each mode puts on the frameport, the track camera that keeps the car in
// view (by radius and by keyframed ranges along the road), the director's hand-over and the
// camera origin.
#include "sim/race/rscene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "naxo/core/qinfo.h"
#include "physics/prandom15.h"
#include "sim/present/rdirectorcamera.h"
#include "sim/race/rscenehost.h"
#include "sim/track/ddirectortrack.h"
#include "sim/track/rtrack.h"
#include "sim/track/rtrackcam.h"
#include "sim/track/tests/tracktestutil.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcamera.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rflatground.h"
#include "sim/vehicle/rwheel.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "zq/camera/dcameramanager.h"
#include "zq/camera/ddirectorgoodshot.h"

namespace {

// Gives the scene a main ini that a test can go on changing after the scene is built, because
// GetMainIni() hands out the live object.
struct Host : RSceneHost {
  std::unique_ptr<QInfo> ini;
  int raceState = 3;
  const QInfo* GetMainIni() const override { return ini.get(); }
  int GetRaceState() const override { return raceState; }
};

// Host for the cars that are really loaded: flat ground for their wheels and an ini of their own,
// apart from the scene's.
struct Ground : RCarHost {
  RFlatGround ground;
  QInfo ini{"car_main.ini", QInfo::QUIET};
  const RGround* GetGround() const override { return &ground; }
  const QInfo* GetMainIni() const override { return &ini; }
};

// A straight road of 400 m along +z (lines every 20 m, 10 m wide), closed back to the start.
std::string Spline() {
  std::string s = "lines.count=21\n";
  for (int i = 0; i <= 20; i++) {
    const std::string n = std::to_string(i), z = std::to_string(i * 20);
    s += "line" + n + ".cp0=0 0 " + z + "\nline" + n + ".cp1=10 0 " + z + "\n";
  }
  return s;
}

// Gives each test a scene with one 64 x 48 frameport. The scene is handed pointers to the host,
// the camera manager and the track, so it must go before them: TearDown() resets it, and it is
// also the last member declared.
class SceneCameras : public testing::Test {
 protected:
  void SetUp() override {
    // The generator's state outlives a test, so it is saved here and put back in TearDown(). The
    // fixed seed makes the random camera choices repeat from run to run.
    saved = PRandomState();
    PRandomSeed(5);
    host.ini = std::make_unique<QInfo>("main.ini", QInfo::QUIET);
    // With this on, a cut can jump between the track and the director cameras by chance. It stays
    // off unless a test is about those jumps, so that the others can expect an exact mode.
    host.ini->SetInt("camera.auto_switch_director_track_cam", 0);
    scene = std::make_unique<RScene>(nullptr, nullptr, &host);
    frameport = cameras.AddFrameport(QRect(0, 0, 64, 48));
    scene->SetCameraManager(&cameras, 1.5f);
  }
  void TearDown() override {
    scene.reset();
    PRandomSeed(saved);
  }
  // The track with the given track cameras (special.ini keys below "tcam").
  void LoadTrack(const std::string& cams) {
    const std::string folder =
        MakeTrackFolder("t", IniText("track.name=T\ntrack.id=t\ntrack.version=050\n"));
    TempDir::WriteFile(folder + "/special.ini", IniText(cams));
    TempDir::WriteFile(folder + "/spline.ini", IniText(Spline()));
    track.SetName("t");
    track.SetMainIni(host.ini.get());
    // A failed ASSERT_TRUE returns only from this helper: the scene then gets no track, while the
    // calling test carries on.
    ASSERT_TRUE(track.Load());
    scene->SetTrack(&track);
  }
  // Three cameras beside the road at z = 0, 100 and 200, each 40 m in radius.
  void RadiusTrack() {
    std::string s = "tcam.count=3\n";
    for (int i = 0; i < 3; i++) {
      const std::string c = "tcam.cam" + std::to_string(i);
      s += c + ".pos.x=-10\n" + c + ".pos.y=5\n" + c + ".pos.z=" + std::to_string(i * 100) +
           "\n" + c + ".radius=40\n" + c + ".zoom_close=30\n";
    }
    LoadTrack(s);
  }
  // Only the folder's first letter decides: a name starting with n gives a car without a host that
  // is not loaded, and another name gives one that stands on the flat ground and must load. A real
  // folder starting with n would therefore be left unloaded. Once added, the car belongs to the
  // scene.
  RCar* AddCar(const char* folder = "none") {
    RCar* car = new RCar(folder, 0, folder[0] == 'n' ? nullptr : &ground);
    if (folder[0] != 'n') {
      EXPECT_TRUE(car->Load());
    }
    EXPECT_TRUE(scene->AddCar(car));
    return car;
  }
  // Moves the body alone, with no step of the car. That is enough for cameras that go by radius,
  // but not for a test that needs wheel contact.
  static void CarAt(RCar* car, float z) { car->GetBody()->position = DVector3(5, 0.3f, z); }
  DDirector* OnAir() const { return frameport->GetDirector(); }

  unsigned saved = 0;
  TempDir dir;
  Host host;
  Ground ground;
  DCameraManager cameras;
  DFrameport* frameport = nullptr;
  RTrack track;
  std::unique_ptr<RScene> scene;
};

TEST_F(SceneCameras, NextAndPreviousModes) {
  AddCar();
  // Next goes round 0, 1, 2, 3 and back to 0; mode 4 is outside that round and leads to 1.
  // Previous is not the inverse of next, so each start has its own expected value for both.
  const struct {
    int from;
    int next, prev;
  } cases[] = {{0, 1, 4}, {1, 2, 1}, {2, 3, 2}, {3, 0, 3}, {4, 1, 4}};
  for (const auto& c : cases) {
    scene->SetCamMode(c.from);
    scene->NextCamMode();
    EXPECT_EQ(scene->GetCamMode(), c.next) << c.from;
    // The start mode is set again because NextCamMode() has just moved it.
    scene->SetCamMode(c.from);
    scene->PrevCamMode();
    EXPECT_EQ(scene->GetCamMode(), c.prev) << c.from;
  }
}

TEST_F(SceneCameras, EachModePutsItsDirectorOnTheFrameport) {
  RadiusTrack();
  RCar* car = AddCar();
  scene->SetCamMode(0);
  EXPECT_EQ(OnAir(), car->GetDirector());
  scene->SetCamMode(1);
  EXPECT_EQ(OnAir(), track.GetTrackCamDirector());
  scene->SetCamMode(2);
  EXPECT_EQ(OnAir(), scene->GetModeDirector(2));
  EXPECT_EQ(OnAir()->GetCurrentCamera(), OnAir()->GetRails()[0]->GetCamera(0));
  scene->SetCamMode(3);
  EXPECT_EQ(OnAir(), scene->GetModeDirector(3));
  // Which camera the director picks is left open; it only has to have one.
  ASSERT_NE(OnAir()->GetCurrentCamera(), nullptr);
  scene->SetCamMode(4);
  EXPECT_EQ(OnAir(), scene->GetModeDirector(3));  // mode 4 keeps what was on the air
  EXPECT_EQ(scene->GetCamModeArg(), 4);
  // The optional second argument is what GetCamModeArg() returns afterwards.
  scene->SetCamMode(0, 1);
  EXPECT_EQ(scene->GetCamModeArg(), 1);

  WarningCapture w;
  // An unknown mode falls back to the track's director. The capture stays open over the next call
  // as well, because the out-of-range warning is counted only after mode 0 has been set, and mode
  // 0 must then work as usual.
  scene->SetCamMode(7);
  EXPECT_EQ(w.Count("RScene:SetCamMode(mode=7); no known director to use. Using track"), 1);
  EXPECT_EQ(OnAir(), track.GetTrackCamDirector());
  scene->SetCamMode(0);
  EXPECT_EQ(w.Count("RScene:SetCamMode(7) out of range; using CAM_MODE_CAR"), 1);
  EXPECT_EQ(scene->GetCamMode(), 0);
}

TEST_F(SceneCameras, CarModeWithoutACarChangesNothing) {
  scene->SetCamMode(2);
  DDirector* before = OnAir();
  // What counts here is that the frameport keeps its director; the value of GetCamMode() after the
  // refused switch is not checked.
  WarningCapture w;
  scene->SetCamMode(0);
  EXPECT_EQ(w.Count("RScene:SetCamMode(); CAM_MODE_CAR but no car found"), 1);
  EXPECT_EQ(OnAir(), before);
}

TEST_F(SceneCameras, CamerasInsideAMode) {
  RadiusTrack();
  RCar* car = AddCar();
  scene->SetCamMode(0);
  // Car mode clamps to the nearest end, so 12 gives camera 9 and -3 gives 0. Track mode, with
  // three cameras here, sends an index out of range to the first, so 5 gives 0 and not 2. Mode 2
  // turns 7 into 0.
  const struct {
    int mode, index, want;
  } cases[] = {{0, 12, 9}, {0, -3, 0}, {0, 4, 4}, {1, 2, 2}, {1, 5, 0}, {1, -1, 0}, {2, 7, 0}};
  for (const auto& c : cases) {
    // The mode is set only when it changes, so that several SetCamera() calls follow each other
    // inside one mode.
    if (scene->GetCamMode() != c.mode) scene->SetCamMode(c.mode);
    scene->SetCamera(c.index);
    EXPECT_EQ(scene->GetCamera(), c.want) << c.mode << " " << c.index;
    if (c.mode == 0) {
      EXPECT_EQ(car->GetCurrentCamera(), car->GetCamera(c.want));
    }
    if (c.mode == 1) {
      EXPECT_EQ(track.GetTrackCamDirector()->GetCurrentCamera(),
                track.GetTrackCam(c.want)->GetZQCamera());
    }
  }
  // Each mode keeps its own camera.
  scene->SetCamMode(0);
  scene->SetCamera(6);
  scene->SetCamMode(1);
  scene->SetCamera(2);
  scene->SetCamMode(0);
  EXPECT_EQ(scene->GetCamera(), 6);
  EXPECT_EQ(scene->GetCurrentCarCamera(), car->GetCamera(6));
  scene->SetCamMode(1);
  EXPECT_EQ(scene->GetCamera(), 2);
  // In track mode no car camera is current, so a caller must be ready for null.
  EXPECT_EQ(scene->GetCurrentCarCamera(), nullptr);
}

TEST_F(SceneCameras, TrackCamerasHandTheCarOnByRadius) {
  RadiusTrack();
  RCar* car = AddCar();
  scene->SetCamMode(1);
  // The car passes about 16 m from each camera, so a radius of 40 m reaches some 37 m along the
  // road. At z = 45 neither camera 0 nor camera 1 has it in range and 0 stays on; at 70 camera 1
  // is 30 m away along z and takes over. After 240 no camera reaches the car, and 2 is kept.
  const struct {
    float z;
    int want;
  } path[] = {{10, 0}, {45, 0}, {70, 1}, {150, 1}, {170, 2}, {240, 2}, {380, 2}};
  for (const auto& p : path) {
    CarAt(car, p.z);
    // The choice is brought up to date by the director's step, so the car has to be moved first.
    track.GetTrackCamDirector()->Step(0.001f);
    EXPECT_EQ(scene->GetCamera(), p.want) << p.z;
    EXPECT_EQ(OnAir()->GetCurrentCamera(), track.GetTrackCam(scene->GetCamera())->GetZQCamera());
  }
  // The camera on the air looks at the car.
  track.GetTrackCam(0)->Update();
  EXPECT_EQ(track.GetTrackCam(0)->GetZQCamera()->target, car->GetBody()->position);
  DVector3 origin;
  scene->GetCameraOrigin(&origin);
  // The last point of the path left camera 2 on the air, so the origin is its place at z = 200.
  EXPECT_EQ(origin, DVector3(-10, 5, 200));
  EXPECT_FLOAT_EQ(scene->GetCameraFOV(), track.GetTrackCam(2)->zoom);
}

TEST_F(SceneCameras, SomeCutsGoToTheDirectorCameras) {
  host.ini->SetInt("camera.auto_switch_director_track_cam", 1);
  RadiusTrack();
  RCar* car = AddCar();
  int disco = 0;
  for (int i = 0; i < 200; i++) {
    // The round before may have ended in mode 3, so mode and camera are set again. With the car at
    // z = 90 only camera 1 has it in range, which forces a cut away from camera 0 in every round.
    scene->SetCamMode(1);
    scene->SetCamera(0);
    CarAt(car, 90);
    scene->DetectTrackCamera();
    if (scene->GetCamMode() == 3) disco++;
  }
  // A chance of 7000 in 16384 at each cut.
  EXPECT_NEAR(disco, 200 * 7000 / 16384, 25);
}

TEST_F(SceneCameras, KeyframedRangesAlongTheRoad) {
  // Three paths: 0 .. 150 m, 150 .. 300 m and 300 .. 820 m, the last one across the start line
  // of the 800 m lap (the road runs 400 m out and its closing line 400 m back).
  std::string s = "tcam.count=3\n";
  const float ranges[3][2] = {{0, 150}, {150, 300}, {300, 820}};
  for (int i = 0; i < 3; i++) {
    const std::string k = "tcam.cam" + std::to_string(i) + ".keyframes";
    s += k + ".count=2\n";
    for (int j = 0; j < 2; j++) {
      const std::string f = k + ".keyframe" + std::to_string(j);
      s += f + ".t=" + std::to_string(ranges[i][j]) + "\n" + f + ".x=-8\n" + f + ".y=3\n" + f +
           ".z=" + std::to_string(ranges[i][j]) + "\n" + f + ".fov=40\n";
    }
  }
  LoadTrack(s);
  namespace fs = std::filesystem;
  // Wheel contact needs a real car, which is loaded by a path relative to the working directory,
  // so its files and those of the default car are copied there from the source tree.
  const fs::path cars = fs::path(TOVIK_SOURCE_DIR) / "data" / "cars";
  fs::create_directories("data/cars");
  fs::copy(cars / "default", "data/cars/default", fs::copy_options::recursive);
  fs::copy(cars / "tovik_r1", "data/cars/tovik_r1", fs::copy_options::recursive);
  ground.ini.SetFloat("dbg_car.max_force", 20000);
  RCar* car = AddCar("tovik_r1");
  scene->SetCamMode(1);
  const struct {
    float z;
    bool onGround;
    int mode, camera;
  } cases[] = {{100, true, 1, 0}, {200, true, 1, 1}, {350, true, 1, 2},
               {10, true, 1, 2},  // 10 m into the next lap: still the last path, tried first
               {60, false, 0, -1}};
  // The last case hangs the car at y = 3, clear of the ground, and expects the scene to leave
  // track mode; its -1 means that no camera is checked. It must stay last, because the loop never
  // sets mode 1 again.
  for (const auto& c : cases) {
    car->SetPosition(DVector3(5, c.onGround ? 0.25f : 3.0f, c.z));
    // The wheels find the ground during a step, so the car is stepped before the director looks at
    // it.
    car->PreStep();
    car->Step();
    ASSERT_EQ(car->GetWheel(0)->IsInContact(), c.onGround) << c.z;
    track.GetTrackCamDirector()->Step(0.001f);
    EXPECT_EQ(scene->GetCamMode(), c.mode) << c.z;
    if (c.camera >= 0) {
      EXPECT_EQ(scene->GetCamera(), c.camera) << c.z;
      // The path is flown at the car's distance along the road.
      RTrackCam* cam = track.GetTrackCam(c.camera);
      cam->Update();
      EXPECT_EQ(cam->GetZQCamera()->method, DCamera::METHOD_PIVOT_SHEAR);
      // Both keyframes have x = -8, so this shows that the path places the camera, not how far
      // along it the camera is.
      EXPECT_NEAR(cam->GetZQCamera()->from.x, -8, 1e-3) << c.z;
    }
  }
  EXPECT_EQ(scene->GetCamModeArg(), 1);  // sent back to the car by the scene
}

TEST_F(SceneCameras, DirectorHandsOverToTheTrackCameraInRange) {
  host.ini->SetInt("camera.auto_switch_director_track_cam", 1);
  RadiusTrack();
  RCar* car = AddCar();
  CarAt(car, 110);
  car->GetBody()->velocity = DVector3(0, 0, 20);
  scene->SetCamMode(3);
  RDirectorCamera* director = scene->GetDirectorCamera(2);
  // Whether a switch hands over is a matter of chance, so it is tried up to 200 times and stops at
  // the first change of mode.
  for (int i = 0; i < 200 && scene->GetCamMode() == 3; i++)
    director->Switch();
  ASSERT_EQ(scene->GetCamMode(), 1);
  EXPECT_EQ(OnAir(), track.GetTrackCamDirector());
  // Switched off again, or the cut to camera 1 could by chance lead straight back to mode 3.
  host.ini->SetInt("camera.auto_switch_director_track_cam", 0);
  track.GetTrackCamDirector()->Step(0.001f);
  EXPECT_EQ(scene->GetCamera(), 1);  // the camera at z = 100 has the car
}

TEST_F(SceneCameras, HelicopterFollowsFromBehindAndAbove) {
  host.ini->SetFloat("helicopter.height", 6);
  host.ini->SetFloat("helicopter.fov", 45);
  // The scene was built before these keys were set, so the host is handed over again to have them
  // read.
  scene->SetHost(&host);
  RCar* car = AddCar();
  CarAt(car, 50);
  scene->SetCamMode(2);
  OnAir()->GetCurrentCamera()->Update();
  const DCamera* heli = OnAir()->GetCurrentCamera();
  // The car is at (5, 0.3, 50): the height of 6 is added to its y, giving 6.3, and the camera
  // hangs 5 m behind it, at z = 45.
  EXPECT_NEAR(heli->from.Distance(DVector3(5, 6.3f, 45)), 0, 1e-4);
  EXPECT_EQ(heli->target, car->GetBody()->position);
  EXPECT_FLOAT_EQ(heli->fov, 45);
  EXPECT_FLOAT_EQ(scene->GetCameraFOV(), 45);
  DVector3 origin;
  scene->GetCameraOrigin(&origin);
  EXPECT_EQ(origin, heli->from);
}

TEST_F(SceneCameras, CarsLeavingTakeNoCameraWithThem) {
  RadiusTrack();
  RCar* car = AddCar();
  scene->SetCamMode(0);
  ASSERT_EQ(OnAir(), car->GetDirector());
  // Going through track mode gives the track cameras the car, and coming back puts its own
  // director on the air. RemoveCar() must clear both, or they would keep pointing at a car that
  // has left.
  scene->SetCamMode(1);
  scene->SetCamMode(0);
  scene->RemoveCar(car);
  EXPECT_EQ(OnAir(), nullptr);
  for (int i = 0; i < track.GetTrackCamCount(); i++)
    EXPECT_EQ(track.GetTrackCam(i)->GetCar(), nullptr);
}

}  // namespace
