// The race's records written by its own step: a two-lap race on the demo track, driven by the
// test controller along the middle of the road, with the data log on. Python reads what was
// written: the ASCII table, the lap log, the last-race roster and the statistics event log.
// The track is textured, so SDL makes an offscreen GL context.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "naxo/app/qapp.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "platform/telemetry/telemetryrecorder.h"
#include "sim/race/rdriverprofile.h"
#include "sim/race/rlog.h"
#include "sim/race/rmanager.h"
#include "sim/race/rrace.h"
#include "sim/race/rscene.h"
#include "sim/race/rsimthread.h"
#include "sim/race/rtime.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rcar.h"
#include "support/racefixture.h"
#include "support/splinesteer.h"
#include "testsupport/appwindow.h"
#include "testsupport/tempdir.h"
#include "zq/texture/dglobal.h"

namespace {

IniKeys LogRaceKeys(int laps) {
  return {{"dbg_car.max_force", "20000"},
          {"assist.auto_shift", "1"},
          {"assist.auto_clutch", "1"},
          {"limits.max_sim_time_per_frame", "50"},
          {"race.laps", std::to_string(laps)},
          {"race.quickstart", "1"},
          {"race.car", "tovik_r1"},
          {"race.driver", "Ann"},
          {"race.cid", "c1"},
          // The test controller drives the car in place of its robot.
          {"dbg_car.start_ai", "1"},
          {"log.enable", "1"},
          {"log.period", "10"},
          {"log.groups.suspension", "1"},
          {"log.groups.slip_angle", "1"},
          {"log.groups.controls", "1"},
          {"log.groups.engine", "1"},
          {"log.groups.position", "1"},
          {"log.groups.velocity", "1"}};
}

class LogRaceGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "loggl", 64, 64), nullptr);
    zqGetDGlobal();
    CopySourceData({"cars/default", "cars/tovik_r1", "tracks/tovik_ring"});
    QMakeDir("data/dump");
  }
  void TearDown() override {
    if (m) m->SetCarDriver(nullptr);
    m.reset();
    delete app;
  }
  void Begin(IniKeys keys) {
    WriteIni("tovik.ini", keys);
    m = std::make_unique<RManager>(0);
    ASSERT_TRUE(m->Create());
    ASSERT_TRUE(m->LoadTrack("tovik_ring"));
    race = m->GetRace();
    race->SetExpectedCars(1);
    race->StartEvent();
    ASSERT_TRUE(m->EngageControllers());
    driver = std::make_unique<MiddleDriver>(m->GetTrack());
    m->SetCarDriver(driver.get());
    ASSERT_TRUE(race->RequestAllCarsToEnter());
    auto sw = std::make_unique<ManualStopwatch>();
    stopwatch = sw.get();
    m->GetTime()->SetStopwatch(std::move(sw));
    m->Pause(false);
    m->GetSimThread()->Start();
  }
  // One frame of 20 ms (the start lights advance in the paint).
  void Frame() {
    stopwatch->Advance(20);
    m->Update();
    m->PaintRace();
  }
  // Runs a Python program over the working folder; its exit code.
  static int Python(const std::string& program) {
    TempDir::WriteFile("check.py", program);
    return std::system("python3 check.py > check.out 2>&1");
  }

  TempDir dir;
  QApp* app = nullptr;
  std::unique_ptr<RManager> m;
  std::unique_ptr<MiddleDriver> driver;
  RRace* race = nullptr;
  ManualStopwatch* stopwatch = nullptr;
};

TEST_F(LogRaceGL, ATwoLapRaceWritesItsTableLapsRosterAndEvents) {
  Begin(LogRaceKeys(2));
  while (race->GetState() < RRace::ALL_FINISHED && m->GetTime()->GetSimTime() < 600000)
    Frame();
  ASSERT_EQ(race->GetState(), RRace::ALL_FINISHED)
      << m->GetTime()->GetSimTime() << " laps " << m->GetScene()->GetCurLapOf(0) << " odo "
      << m->GetScene()->GetCar(0)->GetOdometer() << " dist "
      << m->GetScene()->GetCar(0)->GetRaceDistance();
  RLog* log = m->GetDataLog();
  const std::string table = log->GetFileName();
  ASSERT_FALSE(table.empty());
  m->Pause(true);  // saves the driver profile
  RCar* car = m->GetScene()->GetCar(0);
  ASSERT_NE(car->GetDriverProfile(), nullptr);
  const float odometer = car->GetDriverProfile()->GetOdometer();
  m->SetCarDriver(nullptr);
  m.reset();  // closes the table

  const int rc = Python(R"PY(
import csv, sys
rows = open(")PY" + table + R"PY(").read().splitlines()
assert rows[0].startswith("# Tovik log, date="), rows[0]
assert "track=Tovik Ring car=tovik_r1 driver=Ann" in rows[0], rows[0]
columns = rows[1].split()
assert columns[:2] == ["time", "susp0_length"], columns
assert columns[5:10] == ["susp0_f_arb", "susp1_f_arb", "susp2_f_arb", "susp3_f_arb", "sa0"], columns
assert columns[-8:] == ["rpm", "gear", "torque", "x", "y", "z", "odo", "londistlap"], columns
times = []
for r in rows[2:]:
    fields = r.split()
    assert len(fields) == len(columns), (r, len(fields), len(columns))
    times.append(int(fields[0]))
    [float(f) for f in fields[1:]]
assert len(times) > 1000, len(times)
steps = set(b - a for a, b in zip(times, times[1:]))
assert steps == {10}, steps

laps = open("data/dump/laplog.txt").read().splitlines()
text = "\n".join(laps)
assert "--- Session started (Race) ---" in text, text
lap_lines = [l for l in laps if ": laps " in l]
assert len(lap_lines) == 2, lap_lines
assert ' car "tovik_r1" driver "Ann" track "Tovik_Ring" fuel_use_l ' in lap_lines[0], lap_lines[0]
end = [l for l in laps if "[RACE_END] laps 2 londist " in l]
assert len(end) == 1, laps

counts = {"EVENTSTART": 8, "SESSIONSTART": 5, "JOIN": 6, "LAP": 6, "SESSIONEND": 5, "EVENTEND": 6}
kinds = []
with open("data/dump/tovik_wexel.txt", newline="") as f:
    for row in csv.reader(f):
        kinds.append(row[1])
        assert len(row) == counts[row[1]], row
assert kinds == ["EVENTSTART", "SESSIONSTART", "JOIN", "LAP", "LAP", "SESSIONEND", "EVENTEND"], kinds
)PY");
  EXPECT_EQ(rc, 0) << TempDir::ReadFile("check.out");

  QInfo roster("short_term.ini");
  EXPECT_EQ(roster.GetInt("lastrace.cars", 0), 1);
  qstring cid, name;
  roster.GetString("lastrace.car0.cid", &cid, "");
  roster.GetString("lastrace.car0.name", &name, "");
  EXPECT_STREQ(cid.cstr(), "c1");
  EXPECT_STREQ(name.cstr(), "Ann");

  // The driver's profile kept the laps and the distance of this track.
  QInfo profile("data/drivers/default/driver.ini");
  EXPECT_GT(profile.GetInt("results.TovikRing.best0.laptime", 0), 0);
  EXPECT_GT(profile.GetInt("results.TovikRing.best1.laptime", 0), 0);
  EXPECT_NEAR(profile.GetFloat("driving.TovikRing.odometer", 0), odometer, 1.0f);
  EXPECT_GT(odometer, 1000.0f);
}

TEST_F(LogRaceGL, TheTelemetryFileGetsItsChannelsSamplesAndLapMarkers) {
  TelemetryRecorder recorder;
  IniKeys keys = LogRaceKeys(1);
  keys["log.type"] = "1";
  keys["log.groups.tire_forces"] = "1";
  Begin(keys);
  for (int i = 0; i < 100; i++)  // 2 s
    Frame();
  const auto channels = TelemetryRecorder::CallsStartingWith("channel ");
  std::string names;
  for (const std::string& c : channels)
    names += c.substr(8, c.find(' ', 8) - 8) + ",";
  // Speed, engine, position, controls, then four suspensions and slip angles.
  EXPECT_EQ(names.substr(0, names.find("Susp1")),
            "Speed,RPM,Gear,Engine,Distance,Throttle,Brakes,Clutch,");
  EXPECT_EQ(TelemetryRecorder::CallsStartingWith("channel Wheel1 SlipAngle 6 7 0").size(), 1u);
  ASSERT_EQ(TelemetryRecorder::CallsStartingWith("file ").size(), 1u);
  EXPECT_NE(TelemetryRecorder::CallsStartingWith("file data/dump/race_")[0].find(".pds"),
            std::string::npos);
  EXPECT_EQ(TelemetryRecorder::CallsStartingWith("outing 0 Tovik Ring|Ann|Created by Tovik|")
                .size(),
            1u);
  // 100 samples a second for about 2 s: about 20 blocks of ten per channel.
  const auto speed = TelemetryRecorder::CallsStartingWith("floats Speed ");
  EXPECT_GE(speed.size(), 18u);
  EXPECT_LE(speed.size(), 21u);
  EXPECT_EQ(TelemetryRecorder::CallsStartingWith("ints Gear ").size(), speed.size());
  // The distance rises within every block, even while the car waits at the start.
  for (const std::string& block : TelemetryRecorder::CallsStartingWith("floats Distance ")) {
    float prev = -1, v = 0;
    const char* p = block.c_str();
    for (int skip = 0; skip < 6; skip++)
      p = std::strchr(p, ' ') + 1;
    for (int i = 0; i < 10; i++) {
      v = std::strtof(p, const_cast<char**>(&p));
      EXPECT_GE(v, prev + 0.0099f) << block;
      prev = v;
    }
  }
}

}  // namespace
