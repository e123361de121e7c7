// The gearbox: gear table and names, the timed shift sequences in integer milliseconds, manual,
// sequential and automatic shifting, and the gear-count limit.
#include "sim/vehicle/rgearbox.h"

#include <gtest/gtest.h>

#include <string>

#include "cartestutil.h"
#include "naxo/core/qfile.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rdriveline.h"
#include "sim/vehicle/rengine.h"

namespace {

// Checks the gear table, names and saved state on a bare gearbox, then shifting inside a loaded
// car whose clock the test moves by hand. A control value is turned into a target gear by
// ProcessShifting(), and later steps, run through the engine's integration, put that gear in and
// end the shift. Gears are indices throughout: 0 is neutral, 1 reverse and 2 first, so a forward
// gear's index is one above its number.
TEST(RGearBoxTest, GearCountLimitAndNames) {
  TempDir dir;
  struct {
    int gears, expected;
    int messages;
  } cases[] = {{9, 9, 0}, {10, 9, 1}, {3, 3, 0}};
  for (const auto& c : cases) {
    cartest::Messages m;
    TempDir::WriteFile("g.ini",
                       "gearbox\n{\n  gears=" + std::to_string(c.gears) +
                           "\n  gear0\n  {\n    ratio=-3\n  }\n  gear1\n  {\n    ratio=3.5\n"
                           "  }\n}\nengine\n{\n  shifting\n  {\n    shift_up_rpm=6000\n"
                           "  }\n}\n");
    QInfo info("g.ini");
    RGearBox g(nullptr);
    g.Load(&info);
    EXPECT_EQ(g.GetGearCount(), c.expected) << c.gears;
    EXPECT_EQ(m.Count("Too many gears defined (10, max=9)"), c.messages) << c.gears;
    // The file's gear0 lands at index 1, because index 0 is neutral. Index 3 has no group in the
    // file and gets the ratio 1.
    EXPECT_FLOAT_EQ(g.GetGearRatio(1), -3);
    EXPECT_FLOAT_EQ(g.GetGearRatio(2), 3.5f);
    EXPECT_FLOAT_EQ(g.GetGearRatio(3), 1);
    EXPECT_FLOAT_EQ(g.GetShiftUpRPM(), 6000);
  }
  const char* names[] = {"N", "R", "1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "G??"};
  // Index 9 is the last with a name, matching the limit of 9 gears; 10 and -1 give the
  // placeholder.
  for (int i = 0; i <= 10; i++)
    EXPECT_STREQ(RGearBox::GetGearName(i), names[i]);
  EXPECT_STREQ(RGearBox::GetGearName(-1), "G??");
  RGearBox g(nullptr);
  const char letters[] = {'N', 'R', '1', '2'};
  const int numbers[] = {0, -1, 1, 2};
  for (int i = 0; i < 4; i++) {
    g.SetGear(i);
    EXPECT_EQ(g.GetGearLetter(), letters[i]);
    EXPECT_EQ(g.GetGearNumber(), numbers[i]);
  }
  cartest::Messages m;
  // Equal speeds already draw the warning: the up speed has to be strictly greater.
  TempDir::WriteFile("w.ini",
                     "engine\n{\n  shifting\n  {\n    shift_up_rpm=3000\n"
                     "    shift_down_rpm=3000\n  }\n}\n");
  QInfo info("w.ini");
  g.Load(&info);
  EXPECT_EQ(m.Count("[] Shift UP RPM (3000) should be greater than shift DOWN RPM (3000)"), 1);
}

TEST(RGearBoxTest, StateRoundTripAndDamagedState) {
  TempDir dir;
  RGearBox g(nullptr);
  g.SetGear(3);
  {
    QFile f("state.bin", QFile::WRITE);
    g.SaveState(&f);
    // A damaged record: gear and target far outside the table.
    f.WriteFloat(0);
    f.WriteFloat(0);
    // The record follows the saved layout of two floats and three integers. One bad value lies
    // above the table and one below it, and loading turns both gears into neutral.
    f.WriteInt(77);
    f.WriteInt(0);
    f.WriteInt(-5);
  }
  QFile f("state.bin", QFile::READ);
  RGearBox back(nullptr);
  back.LoadState(&f);
  EXPECT_EQ(back.GetGear(), 3);
  // The records lie back to back, so this read works only if the first load consumed exactly what
  // SaveState() wrote.
  back.LoadState(&f);
  EXPECT_EQ(back.GetGear(), 0);
  EXPECT_EQ(back.GetTargetGear(), 0);
}

class RGearBoxCarTest : public testing::Test {
 protected:
  TempDir dir;
  cartest::TestHost host;
  std::unique_ptr<RCar> car;
  RGearBox* box = nullptr;
  void Load(const std::string& shifting, const std::string& mainIni = "") {
    host.SetMainIni(mainIni);
    host.time = 1000;
    cartest::WriteCar("default", cartest::kDefaultCar);
    std::string text = cartest::FourWheelCar();
    const size_t at = text.find("gears=2");
    text.replace(at, 7, "gears=5");
    // The offset 9 is the length of "engine\n{\n", which puts the shifting group just inside the
    // engine group. The position is searched for after the gear count has been replaced.
    text.insert(text.find("engine\n{\n") + 9, "  shifting\n  {\n" + shifting + "  }\n");
    cartest::WriteCar("c", text);
    car = std::make_unique<RCar>("c", 0, &host);
    ASSERT_TRUE(car->Load());
    box = car->GetGearBox();
  }
  // One press of a sequential control, released at once.
  void Press(int control) {
    box->SetControlValue(control, 1);
    box->ProcessShifting();
    box->SetControlValue(control, 0);
    box->ProcessShifting();
  }
  // One step as the car runs it: the engine's integration runs the gearbox's, then its own
  // automatic clutch (released here: the engine turns above its target speed).
  void Tick() {
    host.time++;
    car->GetEngine()->SetRPM(5000);
    car->GetEngine()->Integrate();
    box->ProcessShifting();
  }
  // Runs a whole shift; the gear it ends in.
  int Finish() {
    // The bound of 5000 ticks is 5 seconds of simulated time, well over the 1000 ms of a timed up
    // shift, so a shift that never ends fails the test instead of hanging it.
    for (int i = 0; i < 5000 && box->IsShifting(); i++)
      Tick();
    return box->GetGear();
  }
};

TEST_F(RGearBoxCarTest, SequentialTargets) {
  Load("");
  // Reverse lies below neutral in the sequence though its index is higher: up from neutral goes to
  // 2, down from 2 goes to 0 and down from 0 goes to 1. The target is not checked in rows that
  // start nothing.
  struct {
    int from, control, target;
    bool starts;
  } cases[] = {
      {0, RGearBox::CONTROL_SHIFT_UP, 2, true},   {0, RGearBox::CONTROL_SHIFT_DOWN, 1, true},
      {2, RGearBox::CONTROL_SHIFT_DOWN, 0, true}, {1, RGearBox::CONTROL_SHIFT_DOWN, 0, false},
      {1, RGearBox::CONTROL_SHIFT_UP, 0, true},   {4, RGearBox::CONTROL_SHIFT_UP, 5, true},
      {5, RGearBox::CONTROL_SHIFT_UP, 0, false},  // gearCount 5 is the last
  };
  for (const auto& c : cases) {
    // Reset() clears what the previous row left behind before the starting gear is set.
    box->Reset();
    box->SetGear(c.from);
    Press(c.control);
    EXPECT_EQ(box->IsShifting(), c.starts) << c.from << " " << c.control;
    if (c.starts) {
      EXPECT_EQ(box->GetTargetGear(), c.target) << c.from;
      EXPECT_EQ(Finish(), c.target) << c.from;
    }
  }
}

TEST_F(RGearBoxCarTest, UpShiftTimingInMilliseconds) {
  Load("", "assist\n{\n  auto_clutch=1\n}\n");
  RDriveLine* dl = car->GetDriveLine();
  box->SetGear(2);
  Press(RGearBox::CONTROL_SHIFT_UP);
  const int start = box->GetShiftStart();
  ASSERT_EQ(start, host.time);
  // Declutch over 500 ms in the old gear, the new gear at 500 ms, clutched in at 1000 ms; from
  // then on the driver's pedal (released) owns the clutch again.
  struct {
    int t, gear;
    bool shifting;
    // While declutching the value is t / 500, so 499 ms gives 0.998; afterwards it is 1 - (t -
    // 500) / 500, so 999 ms gives 0.002. The last mark repeats 0.002 because the shift ends
    // without writing the clutch again.
    float clutch;
  } marks[] = {{250, 2, true, 0.5f}, {499, 2, true, 0.998f}, {500, 3, true, 1},
               {750, 3, true, 0.5f}, {999, 3, true, 0.002f}, {1000, 3, false, 0.002f}};
  for (const auto& m : marks) {
    // The clock only runs forwards, so the marks must be in ascending order.
    while (host.time < start + m.t)
      Tick();
    EXPECT_EQ(box->GetGear(), m.gear) << m.t;
    EXPECT_EQ(box->IsShifting(), m.shifting) << m.t;
    EXPECT_NEAR(dl->GetClutchApplication(), m.clutch, 1e-4) << m.t;
  }
}

TEST_F(RGearBoxCarTest, ManualUpShiftKeepsTheTimingAndLeavesTheClutchAlone) {
  Load("");
  RDriveLine* dl = car->GetDriveLine();
  // A part-pressed pedal at 0.3 would reveal any write by the shift, since neither end of the
  // clutch travel matches it.
  dl->SetClutchApplication(0.3f);
  box->SetGear(2);
  Press(RGearBox::CONTROL_SHIFT_UP);
  const int start = box->GetShiftStart();
  struct {
    int t, gear;
    bool shifting;
  } marks[] = {{499, 2, true}, {500, 3, true}, {999, 3, true}, {1000, 3, false}};
  for (const auto& m : marks) {
    while (host.time < start + m.t)
      Tick();
    EXPECT_EQ(box->GetGear(), m.gear) << m.t;
    EXPECT_EQ(box->IsShifting(), m.shifting) << m.t;
    EXPECT_FLOAT_EQ(dl->GetClutchApplication(), 0.3f) << m.t;
    EXPECT_FALSE(dl->IsAutoClutch()) << m.t;
  }
}

TEST_F(RGearBoxCarTest, DownShiftWithZeroTimesIsImmediate) {
  Load("    fast=1\n");
  box->SetGear(4);
  box->SetControlValue(RGearBox::CONTROL_SHIFT_DOWN, 1);
  box->ProcessShifting();
  Tick();  // fast shifting: the control may still be held
  // The gear is in after the first tick, 1 ms, where a timed up shift waits 500; the second tick
  // ends the shift.
  EXPECT_EQ(box->GetGear(), 3);
  Tick();
  EXPECT_FALSE(box->IsShifting());
  // A held control starts nothing more until it is released.
  Tick();
  EXPECT_FALSE(box->IsShifting());
  box->SetControlValue(RGearBox::CONTROL_SHIFT_DOWN, 0);
  // The release needs a step of its own. Setting 0 and then 1 with no step between them would look
  // like a control held all along.
  Tick();
  box->SetControlValue(RGearBox::CONTROL_SHIFT_DOWN, 1);
  Tick();
  EXPECT_TRUE(box->IsShifting());
}

TEST_F(RGearBoxCarTest, AutomaticShifting) {
  Load("    automatic=1\n    shift_up_rpm=5000\n    shift_down_rpm=2500\n");
  ASSERT_TRUE(box->IsAutomatic());
  REngine* e = car->GetEngine();
  struct {
    // A target of -1 means that no shift may start. Gear 2 does not drop to neutral at low speed,
    // gear 5 is the last, and 4000 rpm lies between the two thresholds.
    int gear;
    float rpm;
    int target;
  } cases[] = {
      {3, 5500, 4},  {3, 2000, 2},  {2, 2000, -1}, {5, 6000, -1},
      {3, 4000, -1}, {0, 6000, -1}, {1, 6000, -1}};  // never out of neutral or reverse by itself
  for (const auto& c : cases) {
    box->Reset();
    box->SetGear(c.gear);
    e->SetRPM(c.rpm);
    // Called directly rather than through Tick(), which would force the engine to 5000 rpm and
    // overwrite the row's speed.
    box->ProcessShifting();
    EXPECT_EQ(box->IsShifting(), c.target >= 0) << c.gear << " " << c.rpm;
    if (c.target >= 0) {
      EXPECT_EQ(box->GetTargetGear(), c.target) << c.gear;
    }
  }
  // Nothing shifts before the race runs.
  box->Reset();
  box->SetGear(3);
  e->SetRPM(5500);
  // Gear 3 at 5500 rpm shifted up in the first row, so the stopped race alone makes the
  // difference.
  host.running = false;
  box->ProcessShifting();
  EXPECT_FALSE(box->IsShifting());
}

TEST_F(RGearBoxCarTest, DirectSelector) {
  Load("");
  box->SetFreeShifting(true);
  box->SetGear(2);
  // Reverse is index 1, so the control three places after it selects index 4, going straight from
  // 2 without passing 3.
  box->SetControlValue(RGearBox::CONTROL_SHIFT_R + 3, 1);  // shift_3: index 4
  box->ProcessShifting();
  EXPECT_EQ(box->GetTargetGear(), 4);
  Tick();
  EXPECT_EQ(box->GetGear(), 4);
  EXPECT_FALSE(box->IsShifting());
  box->SetControlValue(RGearBox::CONTROL_SHIFT_R + 3, 0);
  // Letting go of the selector drops to neutral within this call, with no tick needed.
  box->ProcessShifting();
  EXPECT_EQ(box->GetGear(), 0);
}

}  // namespace
