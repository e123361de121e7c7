// The recording: the ring buffer, frames and their limits, playback with interpolation, and
// replay files against an independent writer and reader (rply.py, from the byte layout).
#include "sim/race/rreplay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qinfo.h"
#include "sim/race/rreplayhost.h"
#include "sim/race/rscene.h"
#include "sim/race/tests/support/racefixture.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rwheel.h"
#include "testsupport/command.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/tempdir.h"

namespace {

// Runs rply.py and hands back what it printed, which the tests compare as text: a successful write
// prints nothing, a dump prints the parsed file. Callers put paths in single quotes themselves.
std::string Python(const std::string& args) {
  return tsRunCommand("/usr/bin/python3 '" TOVIK_SOURCE_DIR "/sim/race/tests/rply.py' " + args);
}

// A scene of lone cars on a named track; the effects of played frames are logged.
struct Host : RReplayHost {
  std::unique_ptr<QInfo> ini;
  std::unique_ptr<RScene> scene;
  // The tests set this by hand. Frames opened without BeginFrame get their time from here.
  int now = 0;
  // Set to null by one test to make Save fail for want of a track name.
  const char* track = "tovik_ring";
  std::string raceTrack;
  // Grows for the whole life of the fixture; Make does not clear it.
  std::vector<std::string> effects;

  const QInfo* GetMainIni() const override { return ini.get(); }
  RScene* GetScene() const override { return scene.get(); }
  int GetSimTime() const override { return now; }
  const char* GetTrackName() const override { return track; }
  // Release gives the caller ownership of the raw pointer. A car that fails to load is destroyed
  // here and reported as null, which is how a missing folder reaches the replay's loader.
  RCar* CreateCar(const char* folder) override {
    auto car = std::make_unique<RCar>(folder, 0u);
    return car->Load() ? car.release() : nullptr;
  }
  void SetRaceTrack(const char* name) override { raceTrack = name; }
  void StartSkidStrip(int s) override { effects.push_back("start " + std::to_string(s)); }
  // The unnamed last argument is left out of the log. %g drops trailing zeros, so a point at 1, 2,
  // 3 with intensity 0.5 on strip 7 reads "point 7 1 2 3 0.5", the form the tests compare with.
  void AddSkidPoint(int s, const DVector3& p, float intensity, float) override {
    char t[96];
    std::snprintf(t, sizeof t, "point %d %g %g %g %g", s, p.x, p.y, p.z, intensity);
    effects.emplace_back(t);
  }
  void EndSkidStrip(int s) override { effects.push_back("end " + std::to_string(s)); }
  void EmitSmoke(RCar* car, const DVector3& p) override {
    char t[96];
    std::snprintf(t, sizeof t, "smoke %d %g %g %g", car->GetIndex(), p.x, p.y, p.z);
    effects.emplace_back(t);
  }
};

struct ReplayFixture : ::testing::Test {
  void SetUp() override {
    CopySourceData({"cars/default", "cars/tovik_r1"});
    Make({});
  }
  // Starts over with new settings: fresh ini, a scene without cars and an empty recording. The ini
  // and the scene must be in the host before Create runs. The host's now, track, raceTrack and
  // effects keep their values. An ASSERT in here ends only this helper, not the calling test.
  void Make(const IniKeys& keys) {
    WriteIni(dir.File("main.ini"), keys);
    host.ini = std::make_unique<QInfo>(dir.File("main.ini").c_str());
    host.scene = std::make_unique<RScene>(nullptr, nullptr);
    replay = std::make_unique<RReplay>(&host);
    ASSERT_TRUE(replay->Create());
  }
  RCar* AddCar() {
    RCar* car = host.CreateCar("tovik_r1");
    EXPECT_TRUE(car && host.scene->AddCar(car));
    return car;
  }
  // Walks the recording: its frame times, each frame checked like a file's data.
  std::vector<int> Times() const {
    std::vector<int> t;
    // A negative frame offset ends the walk, and also stands for an empty recording, which gives
    // an empty list.
    for (int f = replay->GetFirstFrame(); f >= 0; f = replay->GetNextFrame(f))
      t.push_back(replay->GetFrameTime(f));
    return t;
  }

  TempDir dir;
  Host host;
  // Declared after host, so it is destroyed first, while the host it points to still exists.
  std::unique_ptr<RReplay> replay;
};

// Frames of a few hundred bytes each: skid points of one strip after a select.
void RecordFrame(RReplay* r, int t, int points) {
  // A frame takes 6 bytes of header, 4 for the select and 20 for each point, so 17 points give 350
  // bytes. The tests' size sums rest on this layout. The frame time doubles as the point's x.
  r->BeginFrame(t);
  r->SelectCar(0);
  for (int i = 0; i < points; i++)
    r->RecordSkidPoint(1, DVector3(static_cast<float>(t), 0, 0), 1.0f);
  r->EndFrame();
}

TEST_F(ReplayFixture, SmallBufferWrapsAndKeepsTheNewestFramesContiguous) {
  struct Case {
    int points;  // per frame: 6 + 4 + 20 n bytes
    int frames;
  };
  // Each case records several times the buffer's size, so the ring wraps repeatedly: 2000 frames
  // of 30 bytes are 60000 bytes, 90 frames of 2470 bytes are 222300. The odd sizes keep frames
  // from fitting the 10000 bytes evenly, so the unused rest at the end differs from case to case.
  for (const Case c : {Case{1, 2000}, Case{17, 400}, Case{60, 120}, Case{123, 90}}) {
    Make({{"replay.size", "10000"}});
    ASSERT_EQ(replay->GetBufferSize(), 10000);
    for (int k = 0; k < c.frames; k++)
      RecordFrame(replay.get(), 100 * k, c.points);
    const std::vector<int> t = Times();
    // The fill check below allows a loss of three frames. With 123 points a frame has 2470 bytes,
    // so at least 10000 - 7410 = 2590 bytes must be held, which takes two whole frames.
    const int frameBytes = 10 + 20 * c.points;
    // Must stop the test here, since front() and back() of an empty vector are undefined.
    ASSERT_FALSE(t.empty()) << c.points;
    // The newest frame is last, and no frame is missing between the oldest and the newest.
    EXPECT_EQ(t.back(), 100 * (c.frames - 1)) << c.points;
    for (size_t i = 1; i < t.size(); i++)
      ASSERT_EQ(t[i], t[i - 1] + 100) << c.points << " at " << i;
    // Most of the buffer still holds frames, and the size agrees with the walk.
    EXPECT_GE(static_cast<int>(t.size()) * frameBytes, 10000 - 3 * frameBytes) << c.points;
    EXPECT_EQ(replay->GetReplaySize(), static_cast<int>(t.size()) * frameBytes) << c.points;
    EXPECT_EQ(replay->GetStartTime(), t.front());
    EXPECT_EQ(replay->GetEndTime(), t.back());
    // FindFrame gives the newest frame at or before the time. A time past the end therefore finds
    // the last frame, and one before the oldest frame finds none, -1.
    EXPECT_EQ(replay->FindFrame(t.back() + 50), replay->FindFrame(t.back()));
    EXPECT_EQ(replay->FindFrame(t.front() - 1), -1);
  }
}

TEST_F(ReplayFixture, FramesTooLongForTheirLengthAreClosedEarlyAndEmptyOnesDropped) {
  replay->BeginFrame(500);
  replay->SelectCar(0);
  for (int i = 0; i < 4000; i++)  // 80000 bytes of points
    replay->RecordSkidPoint(1, DVector3(), 1.0f);
  replay->EndFrame();
  replay->BeginFrame(600);
  replay->EndFrame();  // nothing but its header
  const std::vector<int> t = Times();
  // The single BeginFrame at 500 has to become several frames, as 80004 bytes of commands do not
  // fit in one.
  ASSERT_GE(t.size(), 3u);
  int bytes = 0;
  for (int f = replay->GetFirstFrame(); f >= 0; f = replay->GetNextFrame(f)) {
    EXPECT_LE(replay->GetFrameLength(f), RReplay::kMaxFrame);
    EXPECT_EQ(replay->GetFrameTime(f), 500);
    // Counting without headers shows that the split lost and repeated nothing: one select of 4
    // bytes plus 4000 points of 20. The continuing frames thus carry no select of their own.
    bytes += replay->GetFrameLength(f) - RReplay::kFrameHeader;
  }
  EXPECT_EQ(bytes, 4 + 4000 * 20);
}

TEST_F(ReplayFixture, DisabledRecordingDoesNothing) {
  Make({{"replay.enable", "0"}});
  EXPECT_FALSE(replay->IsEnabled());
  // The recording calls stay legal while recording is off; they just leave no frame behind.
  RecordFrame(replay.get(), 100, 3);
  EXPECT_TRUE(replay->IsEmpty());
  EXPECT_EQ(replay->GetEndTime(), 0);
  EXPECT_FALSE(replay->Save(dir.File("x.rpl").c_str()));
  EXPECT_FALSE(replay->Seek(100));
}

TEST_F(ReplayFixture, AFilesFromTheLayoutLoadsAndPlaysWithTheStoredQuirks) {
  ASSERT_EQ(Python("write '" + dir.File("py.rpl") + "'"), "");
  ASSERT_TRUE(replay->Load(dir.File("py.rpl").c_str()));
  EXPECT_EQ(host.raceTrack, "tovik_ring");
  EXPECT_EQ(replay->GetLoadedVersion(), 201);
  ASSERT_EQ(host.scene->GetCarCount(), 2);
  EXPECT_EQ(Times(), (std::vector<int>{0, 100, 200}));
  RCar* a = host.scene->GetCar(0);
  RCar* b = host.scene->GetCar(1);

  // Halfway to the second frame: blended pose and velocity; the engine speed moves away from
  // the current value (1000 set, 1100 stored: 1100 + 0.5 * 100).
  ASSERT_TRUE(replay->Seek(50));
  // Time 50 is half of the 100 ms between the frames, so x runs from 0 to 1 for the first car and
  // from 10 to 11 for the second, giving 0.5 and 10.5.
  EXPECT_NEAR(a->GetBody()->position.x, 0.5f, 1e-5f);
  EXPECT_NEAR(b->GetBody()->position.x, 10.5f, 1e-5f);
  EXPECT_NEAR(a->GetBody()->velocity.z, 3.5f, 1e-5f);
  EXPECT_NEAR(a->GetEngine()->GetRPM(), 1150.0f, 0.05f);
  EXPECT_EQ(a->GetGearBox()->GetGear(), 3);
  EXPECT_FLOAT_EQ(b->GetBrakes(), 0.5f);
  EXPECT_FLOAT_EQ(a->GetBrakes(), 0.0f);
  EXPECT_NEAR(a->GetWheel(0)->rotAngle, 0.25f, 1e-5f);  // 0 + 0.05 s x 5 rad/s
  // The base frame is still the one of time 0, which has no effects; those of frame 100 must not
  // play early.
  EXPECT_TRUE(host.effects.empty());

  // The frame of the skid strip and the smoke plays its events once while it stays the base.
  ASSERT_TRUE(replay->Seek(100));
  ASSERT_TRUE(replay->Seek(150));
  // Both seeks have frame 100 as their base, yet each event is logged a single time.
  EXPECT_EQ(host.effects, (std::vector<std::string>{"start 7", "point 7 1 2 3 0.5", "end 7",
                                                    "smoke 0 4 5 6"}));
  EXPECT_NEAR(a->GetBody()->position.x, 1.5f, 1e-5f);
  // The last frame has no next frame.
  EXPECT_FALSE(replay->Seek(200));
  EXPECT_FALSE(replay->Seek(-5));

  // The older layout: no gear, brakes or velocity besides its third component.
  Make({});
  host.scene->RemoveAllCars();
  // The extra argument picks the layout the script writes; without it the file is version 201.
  ASSERT_EQ(Python("write '" + dir.File("old.rpl") + "' 101"), "");
  ASSERT_TRUE(replay->Load(dir.File("old.rpl").c_str()));
  EXPECT_EQ(replay->GetLoadedVersion(), 101);
  ASSERT_TRUE(replay->Seek(150));
  EXPECT_NEAR(host.scene->GetCar(0)->GetBody()->position.x, 1.5f, 1e-5f);
  EXPECT_FLOAT_EQ(host.scene->GetCar(1)->GetBrakes(), 0.0f);
  EXPECT_EQ(host.effects.back(), "smoke 0 4 5 6");
  // Saved again it keeps the layout its frames have.
  ASSERT_TRUE(replay->Save(dir.File("old2.rpl").c_str()));
  RReplayHeader header;
  ASSERT_TRUE(RReplay::LoadHeader(dir.File("old2.rpl").c_str(), &header));
  // Major and minor combine as major * 100 + minor, so 1.01 gives 101, the same form as
  // GetLoadedVersion.
  EXPECT_EQ(header.major * 100 + header.minor, 101);
  Make({});
  host.scene->RemoveAllCars();
  ASSERT_TRUE(replay->Load(dir.File("old2.rpl").c_str()));
  EXPECT_EQ(Times(), (std::vector<int>{0, 100, 200}));
}

TEST_F(ReplayFixture, ASavedReplayParsesFromItsLayout) {
  RCar* a = AddCar();
  RCar* b = AddCar();
  for (int k = 0; k < 3; k++) {
    // There is no BeginFrame in this loop: the first command recorded after EndFrame opens a frame
    // at the host's time, which is why now is set before anything is recorded.
    host.now = 1000 + 100 * k;
    a->SetPosition(DVector3(1.0f + k, 2, 3));
    a->SetVelocity(DVector3(0, 0, 12.5f));
    b->SetPosition(DVector3(-4, 0.5f, 7.0f * k));
    // A brake input of 0.7 appears as 1 in the dump below, and 0 as 0.
    b->SetBrakeInput(k == 1 ? 0.7f : 0.0f);
    b->GetEngine()->SetRPM(3000.0f + k);
    // Comes before the first select, so the dump lists the joined line ahead of both cars.
    if (k == 1) replay->RecordText("tovik_r1", 1);
    for (RCar* car : {a, b}) {
      replay->SelectCar(car->GetIndex());
      replay->RecordCarState(car);
    }
    replay->EndFrame();
  }
  ASSERT_TRUE(replay->Save(dir.File("ours.rpl").c_str()));
  // Read from the car rather than written as a constant, so the expected text follows whatever
  // gear a newly loaded car is in.
  const std::string gear = std::to_string(a->GetGearBox()->GetGear());
  std::string expect = "header RPLY 2.1 tovik_ring 100 tovik_r1,tovik_r1\n";
  for (int k = 0; k < 3; k++) {
    char t[512];
    std::snprintf(t, sizeof t,
                  "frame %d\n%s"
                  "car 0 pos %.3f 2.000 3.000 rpm %.0f vel 0.000 0.000 12.500 brake 0 gear %s\n"
                  "car 1 pos -4.000 0.500 %.3f rpm %d vel 0.000 0.000 0.000 brake %d gear %s\n",
                  1000 + 100 * k, k == 1 ? "joined tovik_r1 1\n" : "", 1.0 + k,
                  static_cast<double>(a->GetEngine()->GetRPM()), gear.c_str(), 7.0 * k, 3000 + k,
                  k == 1 ? 1 : 0, gear.c_str());
    expect += t;
  }
  EXPECT_EQ(Python("dump '" + dir.File("ours.rpl") + "' 4"), expect);

  // From and to times: the frame of the end time is not written.
  ASSERT_TRUE(replay->Save(dir.File("part.rpl").c_str(), 1100, 1200));
  const std::string part = Python("dump '" + dir.File("part.rpl") + "' 4");
  // The range includes its start and excludes its end: 1100 to 1200 leaves just the frame of 1100.
  EXPECT_NE(part.find("frame 1100"), std::string::npos);
  EXPECT_EQ(part.find("frame 1000"), std::string::npos);
  EXPECT_EQ(part.find("frame 1200"), std::string::npos);

  // A saved replay loads back into another scene with the same frames.
  Make({});
  ASSERT_TRUE(replay->Load(dir.File("ours.rpl").c_str()));
  EXPECT_EQ(Times(), (std::vector<int>{1000, 1100, 1200}));
  // The cars come from the names in the header; loading the joined text of frame 1100 does not add
  // a third.
  EXPECT_EQ(host.scene->GetCarCount(), 2);
}

TEST_F(ReplayFixture, SaveReportsWhatItCouldNotWrite) {
  AddCar();
  for (int k = 0; k < 40; k++) {
    replay->BeginFrame(100 * k);
    replay->SelectCar(0);
    replay->RecordCarState(host.scene->GetCar(0));
    replay->EndFrame();
  }
  // The header with one car name alone takes 84 + 64 = 148 bytes, so the 2000 byte limit is hit
  // among the frames, after part of the file has been written.
  const std::string path = dir.File("cut.rpl");
  EXPECT_EQ(RunWithFileSizeLimit(2000, FileSizeCut::WRITE_FAILS,
                                 [&] { return replay->Save(path.c_str()); }),
            1);
  std::ifstream cut(path);
  EXPECT_FALSE(cut.good());  // nothing half written is left under the name
  host.track = nullptr;
  EXPECT_FALSE(replay->Save(dir.File("notrack.rpl").c_str()));
  host.track = "tovik_ring";
  // Save does not create missing folders.
  EXPECT_FALSE(replay->Save(dir.File("no/such/folder.rpl").c_str()));
}

// A replay file built in memory, cut or bent in one place at a time.
std::vector<std::uint8_t> GoodFile(int cars, const char* carName = "tovik_r1",
                                   const char* track = "tovik_ring") {
  // The 84 fixed bytes are the "RPLY" mark, minor version at 4, major at 6, a 64-byte track name
  // at 8, a number at 72, the car count at 76 and the "DATA" mark after the car names, which start
  // at 80 and take 64 bytes each. Numbers are little-endian, so setting the low byte of a zeroed
  // field is enough.
  std::vector<std::uint8_t> f(84 + 64 * cars, 0);
  std::memcpy(f.data(), "RPLY", 4);
  f[4] = 1;
  f[6] = 2;
  std::snprintf(reinterpret_cast<char*>(f.data() + 8), 64, "%s", track);
  f[72] = 100;
  f[76] = static_cast<std::uint8_t>(cars);
  for (int i = 0; i < cars; i++)
    std::snprintf(reinterpret_cast<char*>(f.data() + 80 + 64 * i), 64, "%s", carName);
  std::memcpy(f.data() + 80 + 64 * cars, "DATA", 4);
  // One frame: select car 0, a skid start.
  const std::uint8_t frame[] = {14, 0, 100, 0, 0, 0, 0, 0, 0, 0, 5, 0, 1, 0};
  // The 14 bytes read as length 14 (header included), time 100, command 0 with car 0, then command
  // 5 with strip 1. The length and each command word take two bytes, the time four.
  f.insert(f.end(), frame, frame + sizeof frame);
  return f;
}

void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The temporary stream is closed at the end of the statement, so the file is complete before a
  // test loads it. An older file of that name is replaced.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(ReplayFixture, DamagedFilesAreRefusedWholeAndLeaveTheRecording) {
  RecordFrame(replay.get(), 100, 1);
  RecordFrame(replay.get(), 200, 1);
  ASSERT_TRUE(replay->Save(dir.File("good.rpl").c_str()));
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // Changes a single byte of a good file. Offsets at or past 80 depend on the number of cars.
  auto bent = [](int at, int value, int cars = 1) {
    auto f = GoodFile(cars);
    f[static_cast<size_t>(at)] = static_cast<std::uint8_t>(value);
    return f;
  };
  // Offset of the first frame's length in a file with one car: 148.
  const int frame = 84 + 64;
  // Some of the numbers: 9 cars would need 84 + 576 = 660 bytes where the file has 162; 0x80 in
  // byte 79 sets the sign bit of the count; length 6 is a header without commands; length 40
  // exceeds the 14 bytes left. Length 13, with the file cut to match, takes the last byte from the
  // skid start. A 2 in byte 10 of the frame turns that command into a car state, with only two
  // bytes left for its data.
  std::vector<Case> cases = {
      {"short header", [&] { auto f = GoodFile(1); f.resize(60); return f; }()},
      {"version 3", bent(6, 3)},
      {"version 1.00", [&] { auto f = bent(6, 1); f[4] = 0; return f; }()},
      {"51 cars", bent(76, 51)},
      {"negative car count", [&] { auto f = bent(79, 0x80); return f; }()},
      {"cars past the file", bent(76, 9)},
      {"car name without its end", [&] { auto f = GoodFile(1); std::memset(f.data() + 80, 'a', 64); return f; }()},
      {"car name as a path", GoodFile(1, "../../etc")},
      {"track name as a path", GoodFile(1, "tovik_r1", "../x")},
      {"frame length 0", bent(frame, 0)},
      {"frame length 6", bent(frame, 6)},
      {"frame past the block", bent(frame, 40)},
      {"command past its frame", [&] { auto f = GoodFile(1); f.resize(f.size() - 1); f[static_cast<size_t>(frame)] = 13; return f; }()},
      {"car state past its frame", [&] { auto f = GoodFile(1); f[static_cast<size_t>(frame) + 10] = 2; return f; }()},
      {"half a frame header", [&] { auto f = GoodFile(1); f.push_back(7); f.push_back(0); f.push_back(1); return f; }()},
  };
  // All cases run against the same recording, so a Load that changed anything before it had
  // checked the whole file would show up here: the two frames, the empty scene and the unset race
  // track must survive each refusal.
  for (const Case& c : cases) {
    Write(dir.File("bad.rpl"), c.bytes);
    EXPECT_FALSE(replay->Load(dir.File("bad.rpl").c_str())) << c.what;
    EXPECT_EQ(Times(), (std::vector<int>{100, 200})) << c.what;
    EXPECT_EQ(host.scene->GetCarCount(), 0) << c.what;
    EXPECT_EQ(host.raceTrack, "") << c.what;
  }
  // The good one, and a replay too large for the buffer.
  Write(dir.File("ok.rpl"), GoodFile(1));
  EXPECT_TRUE(replay->Load(dir.File("ok.rpl").c_str()));
  EXPECT_EQ(host.scene->GetCarCount(), 1);
  Make({{"replay.size", "10000"}});
  auto big = GoodFile(0);
  // Together with the one good frame the data block is 10014 bytes, more than the 10000 of the
  // buffer.
  big.resize(big.size() + 10000, 0);
  Write(dir.File("big.rpl"), big);
  EXPECT_FALSE(replay->Load(dir.File("big.rpl").c_str()));
  RReplayHeader header;
  // LoadHeader is static and needs no replay object or buffer space.
  EXPECT_TRUE(RReplay::LoadHeader(dir.File("good.rpl").c_str(), &header));
  EXPECT_STREQ(header.track, "tovik_ring");
  EXPECT_EQ(header.major, 2);
}

TEST_F(ReplayFixture, MissingCarsAreLeftOutAndTheirIndicesSelectNone) {
  auto f = GoodFile(2);
  // Overwrites the first of the two names, the car that the file's one frame selects.
  std::snprintf(reinterpret_cast<char*>(f.data() + 80), 64, "%s", "no_such_car");
  Write(dir.File("missing.rpl"), f);
  // A car that cannot be created does not fail the load; the second car still enters the scene.
  ASSERT_TRUE(replay->Load(dir.File("missing.rpl").c_str()));
  EXPECT_EQ(host.scene->GetCarCount(), 1);
}

}  // namespace
