// One control from its binding to its value: range, inversion, calibration, latch, ramp, curve.
#include "sim/controls/rcontrol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qinfo.h"
#include "support/testcontrolhost.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

// A control bound by the given lines of its group, read from a real file.
struct Bound {
  TempDir dir;
  TestDevice device;
  RControl control;

  explicit Bound(const std::vector<std::string>& keys) {
    std::string text = "c\n{\n";
    for (const std::string& k : keys)
      text += "  " + k + "\n";
    text += "}\n";
    TempDir::WriteFile(dir.File("c.ini"), text);
    QInfo info(dir.File("c.ini").c_str());
    control.Load(&info, "c", false);
    control.SetController(&device);
  }
  float Axis(float a) {
    device.axes[0] = a;
    control.Step(0.001f);
    return control.GetValue();
  }
};

TEST(RControl, AxisMappingTable) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    float axis;
    float want;
  } cases[] = {
      {"defaults pass the axis", {"axis=x"}, 0.5f, 0.5f},
      {"below min reads 0", {"axis=x"}, -0.3f, 0.0f},
      {"inverted pedal at rest", {"axis=x", "min=1000", "max=0"}, 1.0f, 0.0f},
      {"inverted pedal pressed", {"axis=x", "min=1000", "max=0"}, 0.0f, 1.0f},
      {"negate cancels inversion", {"axis=x", "min=1000", "max=0", "negate=1"}, 1.0f, 1.0f},
      {"half range scales", {"axis=x", "min=0", "max=500"}, 0.25f, 0.5f},
      {"linearity 0", {"axis=x", "linearity=0"}, 0.5f, 0.125f},
      {"linearity 2", {"axis=x", "linearity=2"}, 0.5f, 0.875f},
      {"linearity 1.5", {"axis=x", "linearity=1.5"}, 0.5f, 0.6875f},
      // One value of range says nothing about the pedal: it reads released, not held.
      {"min = max reads 0", {"axis=x", "min=300", "max=300"}, 0.9f, 0.0f},
      {"min = max negated reads 0", {"axis=x", "min=300", "max=300", "negate=1"}, 0.1f, 0.0f},
      {"unknown axis word is no axis", {"axis=X", "button=-1"}, 0.7f, 0.0f},
      // A range wider than 32 bits of difference still scales.
      {"huge range", {"axis=x", "min=-2000000000", "max=2000000000"}, 1.0f, 0.5f},
  };
  for (const Case& c : cases) {
    WarningCapture warnings;
    Bound b(c.keys);
    EXPECT_NEAR(b.Axis(c.axis), c.want, 1e-5f) << c.name;
  }
}

TEST(RControl, EqualMinAndMaxWarns) {
  WarningCapture warnings;
  Bound b({"axis=y", "min=300", "max=300"});
  EXPECT_EQ(warnings.Count("min = max (300)"), 1) << warnings.All();
  EXPECT_FALSE(b.control.IsInverted());
}

TEST(RControl, AutoCalibrationWidensTowardItsLimit) {
  Bound b({"axis=x", "min=100", "min_ac=0", "ac_threshold=20"});
  EXPECT_FLOAT_EQ(b.Axis(0.05f), 0.0f);
  EXPECT_EQ(b.control.GetMin(), 70);
  EXPECT_FLOAT_EQ(b.Axis(0.07f), 0.0f);
  EXPECT_EQ(b.control.GetMin(), 70);
  b.Axis(-0.04f);
  EXPECT_EQ(b.control.GetMin(), 0);  // -20 is below the limit
  EXPECT_NEAR(b.Axis(0.5f), 0.5f, 1e-5f);
}

TEST(RControl, BindingPrecedenceAndHat) {
  Bound button({"axis=x", "button=2"});
  EXPECT_EQ(button.control.GetAxis(), -1);
  button.device.buttons[2] = 1;
  button.control.Step(0.001f);
  EXPECT_FLOAT_EQ(button.control.GetValue(), 1.0f);

  Bound hat({"axis=x", "button=1", "min=1000", "max=0", "pov=0"});
  EXPECT_EQ(hat.control.GetButton(), -1);
  EXPECT_FALSE(hat.control.IsInverted());
  hat.device.povs[0] = 9000;
  hat.control.Step(0.001f);
  EXPECT_FLOAT_EQ(hat.control.GetRaw(), 9000.0f);  // the hat's angle itself
}

TEST(RControl, KeyWords) {
  struct Case {
    const char* word;
    int code;
    const char* warning;
  } cases[] = {{"a", 65, nullptr},
               {"Z", 90, nullptr},
               {"left", 37, nullptr},
               {"up", 38, nullptr},
               {"right", 39, nullptr},
               {"down", 40, nullptr},
               {"space", 32, nullptr},
               {"7", 0, "Unknown key '7'; use a-z"},
               {"Left", 0, "Unknown/unsupported key 'Left'"}};
  for (const Case& c : cases) {
    WarningCapture warnings;
    Bound b({std::string("key=") + c.word});
    EXPECT_EQ(b.control.GetKey(), c.code) << c.word;
    if (c.warning) {
      EXPECT_EQ(warnings.Count(c.warning), 1) << c.word << warnings.All();
    }
  }
}

TEST(RControl, MakeAnalogRampsBySteps) {
  Bound b({"key=a", "make_analog=1", "sensitivity_rise=5", "sensitivity_fall=50"});
  b.device.keys['A'] = 1;
  int steps = 0;
  while (b.control.GetValue() < 1.0f && steps < 1000) {
    b.control.Step(0.001f);
    steps++;
  }
  EXPECT_NEAR(steps, 200, 1);
  EXPECT_FLOAT_EQ(b.control.GetValue(), 1.0f);
  b.device.keys['A'] = 0;
  steps = 0;
  while (b.control.GetValue() > 0.0f && steps < 1000) {
    b.control.Step(0.001f);
    steps++;
  }
  EXPECT_NEAR(steps, 20, 1);

  // Without the speeds in the file the ramp never moves.
  Bound still({"key=a", "make_analog=1"});
  still.device.keys['A'] = 1;
  for (int i = 0; i < 500; i++)
    still.control.Step(0.001f);
  EXPECT_FLOAT_EQ(still.control.GetValue(), 0.0f);
}

TEST(RControl, WaitForReleaseLatch) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    int held, released;
  } cases[] = {{"plain button", {"button=0"}, 1, 0},
               // An inverted button reads 1 at rest: latched it must not read pressed, or the
               // action it drives would fire on every step.
               {"inverted button", {"button=0", "negate=1"}, 0, 1}};
  for (const Case& c : cases) {
    Bound b(c.keys);
    b.device.buttons[0] = c.held;
    b.control.Step(0.001f);
    EXPECT_FLOAT_EQ(b.control.GetValue(), 1.0f) << c.name;
    b.control.WaitForRelease();
    for (int i = 0; i < 5; i++) {
      b.control.Step(0.001f);
      EXPECT_FLOAT_EQ(b.control.GetValue(), 0.0f) << c.name;
    }
    EXPECT_TRUE(b.control.IsWaitingForRelease()) << c.name;
    b.device.buttons[0] = c.released;
    b.control.Step(0.001f);
    EXPECT_FALSE(b.control.IsWaitingForRelease()) << c.name;
    b.device.buttons[0] = c.held;
    b.control.Step(0.001f);
    EXPECT_FLOAT_EQ(b.control.GetValue(), 1.0f) << c.name << ": the next press counts";
  }
}

TEST(RControl, SaveLoadsBackTheSameBinding) {
  Bound a({"axis=rz", "min=900", "max=100", "make_analog=1", "linearity=1.25", "sensitivity_rise=4",
           "sensitivity_fall=8", "key=down"});
  QInfo out(a.dir.File("out.ini").c_str(), QInfo::QUIET);
  ASSERT_TRUE(a.control.Save(&out, "c"));
  out.Write();
  RControl back;
  back.Load(&out, "c", false);
  EXPECT_EQ(back.GetAxis(), 5);
  EXPECT_EQ(back.GetMin(), 100);
  EXPECT_EQ(back.GetMax(), 900);
  EXPECT_TRUE(back.IsInverted());
  EXPECT_EQ(back.GetFlags(), a.control.GetFlags());
  EXPECT_FLOAT_EQ(back.GetLinearity(), 1.25f);
  EXPECT_FLOAT_EQ(back.GetSensitivityRise(), 4.0f);
  EXPECT_FLOAT_EQ(back.GetSensitivityFall(), 8.0f);
  EXPECT_EQ(back.GetKey(), 40);
}

TEST(RControl, UnboundControlKeepsItsValue) {
  RControl c;
  c.SetValue(0.25f);
  c.Step(0.001f);
  EXPECT_FLOAT_EQ(c.GetValue(), 0.25f);
}

}  // namespace

namespace {

TEST(RControl, ClearDropsTheBindingAndANewRangeIsNormalised) {
  Bound b({"axis=y", "min=200", "max=800", "negate=1", "make_analog=1", "linearity=0.3",
           "sensitivity_rise=2", "key=q"});
  b.control.Clear();
  EXPECT_EQ(b.control.GetAxis(), -1);
  EXPECT_EQ(b.control.GetButton(), -1);
  EXPECT_EQ(b.control.GetPOV(), -1);
  EXPECT_EQ(b.control.GetKey(), 0);
  EXPECT_EQ(b.control.GetMin(), 0);
  EXPECT_EQ(b.control.GetMax(), 1000);
  EXPECT_EQ(b.control.GetFlags(), 0u);
  EXPECT_FLOAT_EQ(b.control.GetLinearity(), 1.0f);
  EXPECT_FLOAT_EQ(b.control.GetSensitivityRise(), 5.0f);
  EXPECT_FLOAT_EQ(b.control.GetSensitivityFall(), 50.0f);
  EXPECT_EQ(b.control.GetController(), nullptr);
  // A pedal found resting at 1000 and pressed to -1000: inverted full axis.
  b.control.SetController(&b.device);
  b.control.SetAxis(0);
  b.control.SetRange(1000, -1000);
  b.control.NormalizeRange();
  EXPECT_TRUE(b.control.IsInverted());
  EXPECT_EQ(b.control.GetMin(), -1000);
  EXPECT_EQ(b.control.GetMax(), 1000);
  EXPECT_FLOAT_EQ(b.Axis(1.0f), 0.0f);
  EXPECT_FLOAT_EQ(b.Axis(-1.0f), 1.0f);
}

}  // namespace
