// The drive line's tree and its clutch: coupling, locking and unlocking by torque and speed.
#include "sim/vehicle/rdriveline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "sim/vehicle/rdrivelinecomp.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rgearbox.h"

namespace {

// Builds a small drive line of an engine and a gearbox, sets torques and speeds by hand, and
// checks when the clutch between them locks, slips or lets go. A step runs in fixed order: forces,
// accelerations, then integration, where a slipping clutch can lock. Further tests check the
// component tree's ratios and inertias, and its reports. Those reports reach the tests through
// this global, because the handlers are lambdas without captures and cannot hold a pointer to the
// object that collects the lines.
std::vector<std::string>* gLines = nullptr;

// One Capture may live at a time: construction points the shared gLines at its own list, and
// destruction sets it to null rather than back to an earlier list.
struct Capture {
  std::vector<std::string> lines;
  QDbgHandler prevWarn, prevDbg;
  Capture() {
    gLines = &lines;
    prevWarn = qwarn_set_handler([](const char* t) { gLines->push_back(t); });
    prevDbg = qdbg_set_handler([](const char* t) { gLines->push_back(t); });
  }
  ~Capture() {
    // The old handlers go back before the pointer is cleared, since the lambdas dereference gLines
    // unchecked.
    qwarn_set_handler(prevWarn);
    qdbg_set_handler(prevDbg);
    gLines = nullptr;
  }
  bool Has(const std::string& s) const {
    for (const auto& l : lines)
      if (l.find(s) != std::string::npos) return true;
    return false;
  }
};

// An engine whose torque the test sets.
class TestEngine : public REngine {
 public:
  TestEngine() : REngine(nullptr) { inertia = 0.2f; }
};

// A gearbox whose integration can change gear, as a shift would.
class ShiftingGearBox : public RGearBox {
 public:
  ShiftingGearBox() : RGearBox(nullptr) {
    gearRatio[2] = 3.0f;
    gearRatio[3] = 2.0f;
  }
  void Integrate() override {
    RGearBox::Integrate();
    // The gear changes after the base integration but still inside the drive line's step. Zero is
    // a real target (neutral), so -1 stands for no change.
    if (shiftTo >= 0) SetGear(shiftTo);
  }
  int shiftTo = -1;
};

struct Line {
  RDriveLine dl{nullptr};
  TestEngine engine;
  ShiftingGearBox gearbox;
  Line() {
    dl.SetRoot(&engine);
    engine.SetDriveLine(&dl);
    engine.AddChild(&gearbox);
    dl.SetGearBox(&gearbox);
    // The gear comes before the ratio and inertia calculations because they use its ratio, here 3.
    // Application 0 leaves the clutch its full capacity of 300.
    gearbox.SetGear(2);
    dl.SetClutchMaxTorque(300);
    dl.SetClutchApplication(0);
    dl.CalcPreClutchInertia();
    dl.CalcCumulativeRatios();
    dl.CalcEffectiveInertias();
    dl.CalcPostClutchInertia();
  }
  void Step() {
    dl.CalcForces();
    dl.CalcAccelerations();
    engine.CalcAccelerations();
    dl.Integrate();
  }
};

TEST(RDriveLineTest, ClutchCurve) {
  RDriveLine dl(nullptr);
  dl.SetClutchMaxTorque(400);
  // Application is clamped to 0..1, and capacity is (1 - curve) times the maximum: at 0.5 the
  // curve gives 0.2375, so 0.7625 * 400 = 305 remains.
  struct {
    float application, curve, capacity;
  } cases[] = {{-1, 0, 400}, {0, 0, 400}, {0.5f, 0.2375f, 0.7625f * 400}, {1, 1, 0}, {2, 1, 0}};
  for (const auto& c : cases) {
    dl.SetClutchApplication(c.application);
    EXPECT_NEAR(dl.GetClutchCurve(), c.curve, 1e-6) << c.application;
    EXPECT_NEAR(dl.GetClutchTorque(), c.capacity, 1e-3) << c.application;
  }
  // Thousandths from the controls; an automatic actuator owns the clutch.
  dl.SetControls(500, 2000);
  EXPECT_NEAR(dl.GetClutchApplication(), 0.5f, 1e-6);
  EXPECT_EQ(dl.GetHandbrake(), 1.0f);
  dl.SetAutoClutch(true);
  // With the automatic clutch on, the 1000 is ignored and 0.5 stays, while the handbrake still
  // follows its control and clamps -5 to 0.
  dl.SetControls(1000, -5);
  EXPECT_NEAR(dl.GetClutchApplication(), 0.5f, 1e-6);
  EXPECT_EQ(dl.GetHandbrake(), 0.0f);
}

TEST(RDriveLineTest, InitialState) {
  RDriveLine dl(nullptr);
  EXPECT_TRUE(dl.IsLocked());
  EXPECT_EQ(dl.GetClutchTorque(), 0);
  EXPECT_EQ(dl.GetClutchApplication(), 1);
  dl.ClearLockAndAutoClutch();
  EXPECT_FALSE(dl.IsLocked());
  EXPECT_FALSE(dl.IsAutoClutch());
}

TEST(RDriveLineTest, LockedClutchUnlocksWhenItCannotHoldTheEngineTorque) {
  Line l;
  // The capacity is 300, so 250 is held and 350 breaks the lock.
  l.engine.SetTorque(250);
  l.Step();
  EXPECT_TRUE(l.dl.IsLocked());
  l.engine.SetTorque(350);
  l.Step();
  EXPECT_FALSE(l.dl.IsLocked());
}

TEST(RDriveLineTest, ClutchWithoutCapacityNeverHoldsAProducingEngine) {
  Line l;
  l.dl.SetClutchMaxTorque(0);
  l.dl.SetClutchApplication(0);
  l.engine.SetTorque(1);
  l.Step();
  EXPECT_FALSE(l.dl.IsLocked());
  // Speeds crossing does not lock it again while the engine produces torque.
  for (int i = 0; i < 50; i++) {
    l.engine.SetRotationalVelocity(i % 2 ? 10.0f : -10.0f);
    l.Step();
    EXPECT_FALSE(l.dl.IsLocked());
  }
}

TEST(RDriveLineTest, LockedClutchUnlocksOnALargeSpeedDifference) {
  Line l;
  l.engine.SetRotationalVelocity(100);
  l.gearbox.SetRotationalVelocity(100.0f / 3.0f - 1.0f);  // 3 rad/s apart at the engine
  l.Step();
  EXPECT_TRUE(l.dl.IsLocked());
  // Both speeds are set again because the step before has integrated them. The ratio of 3 puts the
  // gearbox side at 90 here, against 97 in the first step, which stayed locked.
  l.engine.SetRotationalVelocity(100);
  l.gearbox.SetRotationalVelocity(30.0f);  // 10 rad/s apart
  l.Step();
  EXPECT_FALSE(l.dl.IsLocked());
}

TEST(RDriveLineTest, SlippingClutchPassesItsCapacityTowardsTheSlowerSide) {
  Line l;
  l.dl.Unlock();
  l.dl.SetClutchApplication(0.5f);
  // At half application this is 0.7625 * 300 = 228.75. The sign of the applied torque then tells
  // which side is faster once the gearbox speed is multiplied by 3.
  const float cap = l.dl.GetClutchTorque();
  struct {
    float engineV, gearboxV, applied;
  } cases[] = {{200, 50, cap}, {100, 50, -cap}, {150, 50, -cap}};  // 50 * 3 == 150: negative
  for (const auto& c : cases) {
    l.dl.Unlock();
    l.engine.SetRotationalVelocity(c.engineV);
    l.gearbox.SetRotationalVelocity(c.gearboxV);
    l.dl.CalcForces();
    EXPECT_EQ(l.dl.GetClutchTorqueApplied(), c.applied) << c.engineV;
  }
}

TEST(RDriveLineTest, SlippingClutchLocksWhenTheSpeedsCross) {
  Line l;
  l.dl.Unlock();
  l.engine.SetTorque(0);
  l.gearbox.SetRotationalVelocity(50);  // engine side of the clutch at 150
  // A drag of 300 on an inertia of 0.2 slows the engine by 1500 rad/s², so the gap of 0.1 closes
  // in under 0.1 ms. On locking, the engine ends at 50 * 3 = 150 instead of overshooting below it.
  l.engine.SetRotationalVelocity(150.1f);
  // The clutch drags the engine down through the gearbox speed within one step.
  l.Step();
  EXPECT_TRUE(l.dl.IsLocked());
  EXPECT_FLOAT_EQ(l.engine.GetRotationalVelocity(), 150.0f);
}

TEST(RDriveLineTest, GearChangeInTheStepPreventsLocking) {
  Line l;
  l.dl.Unlock();
  // The same speeds lock in the test above. Here the ratio falls from 3 to 2 during the step,
  // moving the gearbox side from 150 to 100, so speeds from before and after the change cannot
  // show a real crossing.
  l.gearbox.shiftTo = 3;
  l.gearbox.SetRotationalVelocity(50);
  l.engine.SetRotationalVelocity(150.1f);
  l.Step();
  EXPECT_FALSE(l.dl.IsLocked());
}

TEST(RDriveLineTest, NeutralIsAlwaysUnlockedAndPassesNoTorque) {
  Line l;
  l.gearbox.SetGear(0);
  l.engine.SetTorque(100);
  l.engine.SetRotationalVelocity(100);
  for (int i = 0; i < 3; i++) {
    l.dl.CalcForces();
    EXPECT_FALSE(l.dl.IsLocked());
    // Capacity reads 0 although the pedal is released and the maximum is 300: neutral overrides
    // both.
    EXPECT_EQ(l.dl.GetClutchTorque(), 0);
    EXPECT_EQ(l.dl.GetClutchTorqueApplied(), 0);
  }
  // The free engine accelerates on its own torque.
  l.engine.CalcAccelerations();
  EXPECT_FLOAT_EQ(l.engine.GetRotationalAcceleration(), 100 / 0.2f);
}

TEST(RDriveLineTest, MissingRootOrGearboxIsReported) {
  Capture c;
  RDriveLine dl(nullptr);
  dl.CalcForces();
  EXPECT_TRUE(c.Has("RDriveLine:CalcForces(); driveline not built yet"));
  dl.CalcPreClutchInertia();
  EXPECT_TRUE(c.Has("RDriveLine:CalcPreClutchInertia(); no root component"));
}

TEST(RDriveLineCompTest, TreeRatiosAndInertias) {
  RDriveLineComp root, mid, left, right, extra;
  root.SetInertia(0.5f);
  mid.SetRatio(4);
  mid.SetInertia(0.1f);
  left.SetInertia(1);
  right.SetInertia(1);
  root.AddChild(&mid);
  mid.AddChild(&left);
  mid.AddChild(&right);
  {
    Capture c;
    // The refused child is still returned and still gets mid as its parent, but the two occupied
    // slots keep left and right.
    EXPECT_EQ(mid.AddChild(&extra), &extra);
    EXPECT_TRUE(c.Has("RDriveLineComp:AddChild() failed; already has 2 children"));
  }
  EXPECT_EQ(mid.GetChild(0), &left);
  EXPECT_EQ(mid.GetChild(1), &right);
  EXPECT_EQ(extra.GetParent(), &mid);
  {
    Capture c;
    EXPECT_EQ(mid.GetChild(2), nullptr);
    EXPECT_TRUE(c.Has("RDriveLineComp:GetChild(2) out of range"));
  }
  root.CalcCumulativeRatio();
  root.CalcEffectiveInertia();
  // Cumulative ratios multiply from the leaves up, so a leaf has 1 and the root has 1 * 4.
  EXPECT_FLOAT_EQ(root.GetCumulativeRatio(), 4);
  EXPECT_FLOAT_EQ(mid.GetCumulativeRatio(), 4);
  EXPECT_FLOAT_EQ(left.GetCumulativeRatio(), 1);
  // Each inertia counts times the square of its cumulative ratio: 8 + 1.6 + 1 + 1 = 11.6.
  EXPECT_FLOAT_EQ(root.GetEffectiveInertia(), 0.5f * 16 + 0.1f * 16 + 1 + 1);
  left.SetRotationalVelocity(10);
  right.SetRotationalVelocity(20);
  // The two leaf speeds are averaged and scaled by mid's ratio: 15 * 4 = 60.
  EXPECT_FLOAT_EQ(mid.GetLeafVelocity(), 60);
  {
    Capture c;
    // This ratio is positive but too small to invert sensibly, so it is replaced by 1 and the
    // inverse follows.
    mid.SetRatio(0.000001f);
    EXPECT_TRUE(c.Has("RDriveLineComp:SetRatio(0.00); must be >0; adjusted to 1"));
    EXPECT_EQ(mid.GetRatio(), 1);
    EXPECT_EQ(mid.GetInvRatio(), 1);
  }
  // Integration marks a change of direction.
  left.SetRotationalVelocity(0.0005f);
  left.SetRotationalAcceleration(-1);
  left.Integrate();
  EXPECT_EQ(left.GetFlags() & 1, 1);
}

TEST(RDriveLineTest, DebugDumpIsPreOrderAndIndented) {
  Line l;
  RDriveLineComp a, b;
  a.SetName("axle");
  b.SetName("hub");
  l.gearbox.AddChild(&a);
  a.AddChild(&b);
  // The tree has grown since the fixture calculated it, so ratios and inertias are calculated
  // again before the dump.
  l.dl.CalcCumulativeRatios();
  l.dl.CalcEffectiveInertias();
  Capture c;
  l.dl.DbgPrint("test");
  // One header and four components; each level of depth indents by two spaces. The rfind(..., 0)
  // comparisons below test for a prefix.
  ASSERT_EQ(c.lines.size(), 5u);
  EXPECT_EQ(c.lines[0], "Driveline (test); clutch: app=0.00, maxT=300.00, T=300.00\n");
  EXPECT_EQ(c.lines[1].rfind("comp. 'engine', ratio 1.00", 0), 0u);
  EXPECT_EQ(c.lines[2].rfind("  comp. 'gearbox', ratio 3.00 (cum. 3.00, 1/0.33)", 0), 0u);
  EXPECT_EQ(c.lines[3].rfind("    comp. 'axle'", 0), 0u);
  EXPECT_EQ(c.lines[4].rfind("      comp. 'hub'", 0), 0u);
}

}  // namespace
