// The car in the race: placing it on grid and pit places, its race flags and their
// consequences, the pit stop, penalties in the race result, the race level, and the road state
// and distances its step keeps for the race rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cartestutil.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rstatsresult.h"
#include "sim/vehicle/rwheel.h"

using cartest::FourWheelCar;
using cartest::Messages;
using cartest::WriteCar;

namespace {

// A race around one car: one grid and one pit place, a straight road of 10 m nodes whose node
// 3 is a pit entry, a console, an info line and the race's answers.
class RaceHost : public cartest::TestHost {
 public:
  std::vector<std::string> console, info;
  float nearest = 9999999.0f;
  bool focus = true;
  int fades = 0;
  int lapIndex = -1;
  int session = 0, eventType = 2, bestLap = 0, laps = 0, raceTime = 0, lapStart = 0;
  bool reports = true;
  std::vector<RStatsResult> results;
  float levelGrip[2] = {1.0f, 0.7f}, levelTorque[2] = {1.0f, 0.5f};

  int GetPlaceCount(int kind) const override { return kind == 0 ? 1 : 1; }
  bool GetPlace(int kind, int slot, DVector3* from, DVector3* to) const override {
    if (slot != 0) return false;
    // Grid: facing -x from x = 10; pits: facing +z at (0, 0, 50).
    *from = kind == 0 ? DVector3(10, 0, 0) : DVector3(0, 0, 50);
    *to = kind == 0 ? DVector3(11, 0, 0) : DVector3(0, 0, 49);
    return true;
  }
  bool HasTrack() const override { return true; }
  float GetTrackLength() const override { return 1000; }
  bool GetRoadNode(int node, float* start, float* length, int* flags) const override {
    if (node < 0 || node >= 100) return false;
    *start = 10.0f * static_cast<float>(node);
    *length = 10.0f;
    *flags = node == 3 ? 1 : 0;
    return true;
  }
  int GetLapIndex(const RCar*) const override { return lapIndex; }
  float GetNearestCarDistance(const RCar*, int) const override { return nearest; }
  bool IsFocusCar(const RCar*) const override { return focus; }
  void Print(const char* text) override { console.emplace_back(text); }
  void ShowInfo(const char* key) override { info.emplace_back(key); }
  void ProblemFade() override { fades++; }
  float GetAIPerformance(const RCar*) const override { return 0.9f; }
  bool GetLevel(int index, float* grip, float* torque) const override {
    const int i = index >= 0 && index < 2 ? index : 0;
    *grip = levelGrip[i];
    *torque = levelTorque[i];
    return true;
  }
  bool ReportsRaceResult(const RCar*) const override { return reports; }
  bool IsQualifying() const override { return session == 1; }
  int GetEventType() const override { return eventType; }
  int GetBestLapTime(const RCar*) const override { return bestLap; }
  int GetCarLaps(const RCar*) const override { return laps; }
  int GetRaceTime() const override { return raceTime; }
  int GetLapStartTime(const RCar*, int) const override { return lapStart; }
  const char* GetTrackName() const override { return "Test Ring"; }
  void SendRaceResult(const RStatsResult& r) override { results.push_back(r); }

  int Lines(const std::string& text) const {
    int n = 0;
    for (const auto& l : console)
      if (l == text) n++;
    return n;
  }
};

class RCarRaceTest : public testing::Test {
 protected:
  TempDir dir;
  RaceHost host;
  std::unique_ptr<RCar> car;

  void SetUp() override {
    WriteCar("default", cartest::kDefaultCar);
    WriteCar("racer_12", FourWheelCar());
    host.SetMainIni("race\n{\n  cid=c42\n  competition_id=cup\n  heat=3\n}\n");
    Load();
  }
  void Load(unsigned flags = 0) {
    car = std::make_unique<RCar>("racer_12", flags, &host);
    ASSERT_TRUE(car->Load());
    car->WarpToSlot(RCar::PLACE_GRID, 0);
  }
  // The ground under the car becomes road node `node`, the wheels `along` of it and `lateral`
  // across; the car's pre-step reads it.
  void OnRoad(int node, float along, float lateral) {
    host.ground.surface.roadNode = node;
    host.ground.surface.roadAlong = along;
    host.ground.surface.roadLateral = lateral;
    car->PreStep();
  }
};

TEST_F(RCarRaceTest, WarpStandsTheCarAtTheFromPointFacingAwayFromTo) {
  car->GetBody()->velocity = DVector3(5, 0, 0);
  car->SetFlag(RCar::PIT_REQUESTED | RCar::IN_PIT | RCar::FINISHED, true);
  car->WarpToSlot(RCar::PLACE_GRID, 0);
  const RBody* b = car->GetBody();
  const DVector3 forward = car->BodyDirToWorld(DVector3(0, 0, 1));
  const DVector3 up = car->BodyDirToWorld(DVector3(0, 1, 0));
  EXPECT_NEAR(forward.x, -1.0f, 1e-4f);
  EXPECT_NEAR(up.y, 1.0f, 1e-4f);
  // The front stands at the from point: the centre half a body length behind it.
  EXPECT_NEAR(b->position.x, 10.0f + b->length * 0.5f, 1e-4f);
  EXPECT_GT(b->position.y, 0.0f);
  EXPECT_NEAR(b->velocity.Length(), 0.0f, 1e-6f);
  EXPECT_EQ(car->GetFlags() & (RCar::PIT_REQUESTED | RCar::IN_PIT | RCar::FINISHED), 0u);
  EXPECT_EQ(car->GetGearBox()->GetGear(), 0);

  car->WarpToSlot(RCar::PLACE_PIT, 0);
  EXPECT_NEAR(car->BodyDirToWorld(DVector3(0, 0, 1)).z, 1.0f, 1e-4f);
  EXPECT_NEAR(car->GetBody()->position.z, 50.0f - b->length * 0.5f, 1e-4f);
}

TEST_F(RCarRaceTest, WarpPutsAnAutoClutchCarInFirstGear) {
  Load(RCar::AUTO_CLUTCH);
  car->WarpToSlot(RCar::PLACE_GRID, 0);
  EXPECT_EQ(car->GetGearBox()->GetGear(), 2);
}

TEST_F(RCarRaceTest, MissingPlacesWarnAndLeaveTheCarWhereItIs) {
  car->SetPosition(DVector3(1, 2, 3));
  Messages m;
  car->WarpToSlot(RCar::PLACE_GRID, 4);
  car->WarpToSlot(RCar::PLACE_PIT, 1);
  car->WarpToSlot(7, 0);
  EXPECT_EQ(m.Count("Missing grid pos #4"), 1);
  EXPECT_EQ(m.Count("Missing pit pos #1"), 1);
  EXPECT_NEAR(car->GetBody()->position.x, 1.0f, 1e-6f);
}

TEST_F(RCarRaceTest, CoincidingPointsStillGiveAnUprightCar) {
  car->Warp(DVector3(3, 0, 3), DVector3(3, 0, 3));
  const DVector3 up = car->BodyDirToWorld(DVector3(0, 1, 0));
  EXPECT_NEAR(up.y, 1.0f, 1e-4f);
  EXPECT_TRUE(std::isfinite(car->GetBody()->position.x));
}

TEST_F(RCarRaceTest, DisqualificationAndCarProblemSendTheCarToThePits) {
  car->AddRaceFlags(RCar::RACE_DISQUALIFIED);
  EXPECT_EQ(host.Lines("Car disqualified\n"), 1);
  EXPECT_EQ(host.info, std::vector<std::string>{"racing.disqualified"});
  EXPECT_EQ(host.fades, 1);
  EXPECT_TRUE(car->GetFlags() & RCar::AI_DRIVEN);
  EXPECT_TRUE(car->GetFlags() & RCar::PIT_REQUESTED);
  EXPECT_FLOAT_EQ(car->GetAIPerformance(), 0.5f);
  // Again: nothing new happens; the second flag has its own consequences once.
  car->AddRaceFlags(RCar::RACE_DISQUALIFIED);
  host.focus = false;
  car->AddRaceFlags(RCar::RACE_CAR_PROBLEM | RCar::RACE_WRONG_DIRECTION);
  EXPECT_EQ(host.Lines("Car disqualified\n"), 1);
  EXPECT_EQ(host.Lines("Raceflag: car problem\n"), 1);
  EXPECT_EQ(host.fades, 1);
  EXPECT_EQ(host.Lines("Car requests pitstop.\n"), 1);

  const struct {
    int flags;
    const char* text;
  } texts[] = {{0, ""},
               {1 | 4, "disqualified, wrongdir"},
               {2, "carproblem"},
               {7, "disqualified, carproblem, wrongdir"}};
  for (const auto& t : texts) {
    car->ClearRaceFlags(~0);
    car->AddRaceFlags(t.flags);
    qstring s;
    car->GetRaceFlagsText(&s);
    EXPECT_STREQ(s.cstr(), t.text) << t.flags;
  }
}

TEST_F(RCarRaceTest, PitStopRunsFromRequestToEntryToHidden) {
  car->SetFlag(RCar::IN_PIT, true);
  car->RequestPitStop();
  EXPECT_EQ(host.Lines("Car requests pitstop.\n"), 0);
  car->SetFlag(RCar::IN_PIT, false);

  car->RequestPitStop();
  EXPECT_TRUE(car->GetFlags() & RCar::PIT_REQUESTED);
  // Not yet at the pit entry: the request waits; the next step at the entry takes it.
  host.nearest = 40;
  OnRoad(2, 0.5f, 0.5f);
  EXPECT_FALSE(car->GetFlags() & RCar::IN_PIT);
  OnRoad(3, 0.5f, 0.5f);
  EXPECT_EQ(car->GetTrackNode(), 3);
  EXPECT_EQ(host.Lines("Pitstop entry.\n"), 1);
  EXPECT_EQ(car->GetFlags() & (RCar::PIT_REQUESTED | RCar::IN_PIT), unsigned(RCar::IN_PIT));
  // Another car close by: it stays; none within 100 m: it hides.
  car->UpdatePitStop();
  EXPECT_FALSE(car->GetFlags() & RCar::HIDDEN);
  host.nearest = 150;
  car->UpdatePitStop();
  EXPECT_TRUE(car->GetFlags() & RCar::HIDDEN);
  EXPECT_EQ(host.Lines("No cars close; hide.\n"), 1);
  // A warp ends the pit stop but the car stays hidden until shown.
  car->WarpToSlot(RCar::PLACE_PIT, 0);
  EXPECT_EQ(car->GetFlags() & (RCar::PIT_REQUESTED | RCar::IN_PIT), 0u);
  EXPECT_TRUE(car->GetFlags() & RCar::HIDDEN);
  car->Show();
  EXPECT_FALSE(car->GetFlags() & RCar::HIDDEN);
}

TEST_F(RCarRaceTest, RaceResultAppliesPenaltyAndDisqualification) {
  host.bestLap = 61000;
  host.laps = 3;
  host.raceTime = 200000;
  host.lapStart = 190000;
  host.lapIndex = 2;
  OnRoad(50, 0.5f, 0.5f);
  car->PostStep();
  ASSERT_NEAR(car->GetRaceDistance(), 2505.0f, 0.01f);
  car->AddPenalty(50);
  EXPECT_EQ(host.info.back(), "racing.penalty_given");

  const struct {
    const char* ranking;
    bool disqualified;
    int distance, time, laps, penalty, bestLap;
  } cases[] = {
      {"0", false, 2505, 190050, 3, 50, 61000},
      {"1", false, 2455, 200000, 3, 50, 61000},
      {"1", true, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    host.SetMainIni(std::string("race\n{\n  cid=c42\n  ranking=") + c.ranking +
                    "\n  competition_id=cup\n  heat=3\n}\n");
    if (c.disqualified) car->AddRaceFlags(RCar::RACE_DISQUALIFIED);
    host.results.clear();
    car->OutRaceResult();
    ASSERT_EQ(host.results.size(), 1u);
    const RStatsResult& r = host.results[0];
    EXPECT_EQ(r.distance, c.distance) << c.ranking << c.disqualified;
    EXPECT_EQ(r.time, c.time) << c.ranking << c.disqualified;
    EXPECT_EQ(r.laps, c.laps);
    EXPECT_EQ(r.penalty, c.penalty);
    EXPECT_EQ(r.bestLap, c.bestLap);
    EXPECT_STREQ(r.car.cstr(), "racer");
    EXPECT_STREQ(r.cid.cstr(), "c42");
    EXPECT_STREQ(r.track.cstr(), "Test Ring");
    EXPECT_STREQ(r.competitionId.cstr(), "cup");
    EXPECT_EQ(r.heat, 3);
  }
  // A qualifying session of a real race, or a car that does not report, sends nothing.
  host.results.clear();
  host.session = 1;
  car->OutRaceResult();
  host.session = 0;
  host.reports = false;
  car->OutRaceResult();
  EXPECT_TRUE(host.results.empty());
  EXPECT_EQ(host.Lines("Not a racing session (in a real race); skipping database results\n"), 1);
}

TEST_F(RCarRaceTest, RaceLevelSetsGripAndTorqueForPlayersOnly) {
  const struct {
    const char* ini;
    bool ai;
    int level;
    float grip, torque;
  } cases[] = {
      {"race\n{\n  level=1\n}\n", false, 1, 0.7f, 0.5f},
      {"race\n{\n  level=9\n}\n", false, 9, 1.0f, 1.0f},
      {"race\n{\n  level=1\n}\ndbg_car\n{\n  grip=2\n  torque=3\n}\n", false, 1, 2.0f, 3.0f},
      // An AI car runs level 0 on its own grip factor (the default car's 0.8).
      {"race\n{\n  level=1\n}\n", true, 0, 0.8f, 1.0f},
  };
  for (const auto& c : cases) {
    host.SetMainIni(c.ini);
    Load();
    if (c.ai)
      car->EnableAI();
    else
      car->ApplyRaceLevel();
    EXPECT_EQ(car->GetRaceLevel(), c.level) << c.ini;
    EXPECT_FLOAT_EQ(car->GetEffectiveGrip(), c.grip) << c.ini;
    EXPECT_FLOAT_EQ(car->GetEngine()->GetTorqueFactor(), c.torque) << c.ini;
  }
  host.SetMainIni("race\n{\n  level=1\n}\n");
  Load();
  car->SetGripFactor(2.0f);
  EXPECT_FLOAT_EQ(car->GetEffectiveGrip(), 1.4f);
  car->EnableAI();
  EXPECT_FLOAT_EQ(car->GetAIPerformance(), 0.9f);
  car->DisableAI();
  EXPECT_FLOAT_EQ(car->GetEngine()->GetTorqueFactor(), 0.5f);
}

TEST_F(RCarRaceTest, StepKeepsRoadNodeDistancesAndStopwatches) {
  // On node 7 at a quarter: 72.5 m into the lap; before the first crossing the lap counts as
  // -1 unless the car stands at the start.
  host.time = 100;
  OnRoad(7, 0.25f, 0.5f);
  car->PostStep();
  EXPECT_NEAR(car->GetLapDistance(), 72.5f, 1e-3f);
  EXPECT_NEAR(car->GetRaceDistance(), 72.5f - 1000.0f, 1e-3f);
  car->WarpToSlot(RCar::PLACE_GRID, 0);
  host.lapIndex = 1;
  OnRoad(7, 0.25f, 0.5f);
  car->PostStep();
  EXPECT_NEAR(car->GetRaceDistance(), 1072.5f, 1e-3f);
  // Over the road's start before the finish line counts the lap: the distance runs on.
  car->WarpToSlot(RCar::PLACE_GRID, 0);
  OnRoad(99, 0.9f, 0.5f);
  car->PostStep();
  EXPECT_NEAR(car->GetRaceDistance(), 1999.0f, 1e-3f);
  OnRoad(0, 0.05f, 0.5f);
  car->PostStep();
  EXPECT_NEAR(car->GetRaceDistance(), 2000.5f, 1e-3f);
  host.lapIndex = 2;
  OnRoad(0, 0.1f, 0.5f);
  car->PostStep();
  EXPECT_NEAR(car->GetRaceDistance(), 2001.0f, 1e-3f);

  // Standing still with no ground under the wheels: all three stopwatches run.
  host.ground.height = -100;
  host.time = 200;
  car->PreStep();
  host.time = 700;
  EXPECT_EQ(car->GetNoVelocityTimer().GetElapsed(host.time), 600);
  EXPECT_TRUE(car->GetOffRoadTimer().IsRunning());
  EXPECT_TRUE(car->GetNoWheelTimer().IsRunning());
  // Moving again clears the no-velocity stopwatch entirely.
  car->GetBody()->velocity = DVector3(3, 0, 0);
  car->PreStep();
  EXPECT_FALSE(car->GetNoVelocityTimer().IsRunning());
  EXPECT_EQ(car->GetNoVelocityTimer().GetElapsed(host.time), 0);
}

TEST_F(RCarRaceTest, WrongDirectionAndSafePositionFollowTheRoad) {
  host.lapIndex = 0;
  OnRoad(20, 0.0f, 0.5f);
  car->PostStep();
  car->UpdateRaceState(true);
  car->GetBody()->velocity = DVector3(5, 0, 0);
  OnRoad(19, 0.0f, 0.5f);
  car->PostStep();
  car->UpdateRaceState(true);
  EXPECT_TRUE(car->GetRaceFlags() & RCar::RACE_WRONG_DIRECTION);
  EXPECT_EQ(car->GetSafePosition().nodeStart, 190.0f);
  OnRoad(21, 0.0f, 0.95f);
  car->PostStep();
  car->UpdateRaceState(true);
  EXPECT_FALSE(car->GetRaceFlags() & RCar::RACE_WRONG_DIRECTION);
  // Near the road's edge the safe position stays where it was.
  EXPECT_EQ(car->GetSafePosition().nodeStart, 190.0f);
}

TEST_F(RCarRaceTest, RollAndPitchOfTheBody) {
  const float a = 0.3f;
  DMatrix3 roll;
  roll.Set(0, 0, std::cos(a));
  roll.Set(0, 1, -std::sin(a));
  roll.Set(1, 0, std::sin(a));
  roll.Set(1, 1, std::cos(a));
  car->SetOrientation(roll);
  EXPECT_NEAR(car->GetRoll(), a, 1e-5f);
  EXPECT_NEAR(car->GetPitch(), 0.0f, 1e-5f);
  DMatrix3 pitch;
  pitch.Set(1, 1, std::cos(a));
  pitch.Set(1, 2, std::sin(a));
  pitch.Set(2, 1, -std::sin(a));
  pitch.Set(2, 2, std::cos(a));
  car->SetOrientation(pitch);
  EXPECT_NEAR(car->GetPitch(), a, 1e-5f);
}

}  // namespace
