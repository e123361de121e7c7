/*
 * Checks the keyframe path of a DAnimatedCamera, a sorted list of fixed capacity that is evaluated
 * through splines. SetKeyFrame() keeps the order and drops the built splines; the next Evaluate()
 * builds them again. Evaluate() counts time from the first keyframe, while the keys themselves
 * hold absolute times. On a looping camera, order, distance and range are taken around the loop.
 * Save() and Load() carry the keys through QInfo entries under a prefix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testsupport/messagelog.h"
#include "naxo/core/qinfo.h"
#include "testsupport/tempdir.h"
#include "zq/camera/danimatedcamera.h"

namespace {

// Each channel is x plus its own offset, so two swapped channels give a wrong number: Key(20, 10)
// has y 11, yaw 13, pitch 14 and roll 15.
DCameraKey Key(float t, float x = 0, float fov = 60) {
  DCameraKey k;
  k.t = t;
  k.x = x;
  k.y = x + 1;
  k.z = x + 2;
  k.yaw = x + 3;
  k.pitch = x + 4;
  k.roll = x + 5;
  k.fov = fov;
  return k;
}

std::vector<float> Times(DAnimatedCamera& c) {
  std::vector<float> t;
  for (int i = 0; i < c.GetKeyFrameCount(); i++)
    t.push_back(c.GetKeyFrame(i)->t);
  return t;
}

TEST(DAnimatedCamera, KeyframesStaySortedAndUnique) {
  MessageLog log;
  DAnimatedCamera c(3);
  c.SetKeyFrame(Key(20, 1));
  c.SetKeyFrame(Key(10, 2));
  c.SetKeyFrame(Key(30, 3));
  EXPECT_EQ(Times(c), (std::vector<float>{10, 20, 30}));
  c.SetKeyFrame(Key(20, 9));  // same time: replaced
  EXPECT_EQ(c.GetKeyFrameCount(), 3);
  EXPECT_FLOAT_EQ(c.GetKeyFrame(1)->x, 9);
  EXPECT_EQ(c.FindKeyFrame(30), 2);
  EXPECT_EQ(c.FindKeyFrame(31), -1);
  c.SetKeyFrame(Key(40));  // full
  EXPECT_EQ(log.Count("DAnimatedCamera:SetKeyFrame() out of keyframe space"), 1);
  EXPECT_EQ(Times(c), (std::vector<float>{10, 20, 30}));
  EXPECT_EQ(c.GetKeyFrame(3), nullptr);
  EXPECT_EQ(c.GetKeyFrame(-1), nullptr);

  c.RemoveKeyFrame(3);
  EXPECT_EQ(log.Count("DAnimatedCamera::RemoveKeyFrame(3) out of range 0..2"), 1);
  c.RemoveKeyFrame(0);
  EXPECT_EQ(Times(c), (std::vector<float>{20, 30}));
  c.Clear();
  EXPECT_EQ(c.GetKeyFrameCount(), 0);
  EXPECT_FLOAT_EQ(c.GetStartTime(), 0);
}

TEST(DAnimatedCamera, KeepFirstLeavesKeyframeZeroInPlace) {
  DAnimatedCamera c(4);
  c.SetFlags(DAnimatedCamera::FLAG_KEEP_FIRST);
  c.SetKeyFrame(Key(50));
  c.SetKeyFrame(Key(30));
  c.SetKeyFrame(Key(10));
  // Key 0 is the first one set and is left out of the sort: 50 stays in front although it is the
  // latest, and just 30 and 10 are ordered.
  EXPECT_EQ(Times(c), (std::vector<float>{50, 10, 30}));
}

TEST(DAnimatedCamera, TimesDistancesAndRange) {
  DAnimatedCamera c(4);
  EXPECT_FALSE(c.IsInRange(0));
  EXPECT_FLOAT_EQ(c.GetDuration(), 0);
  c.SetKeyFrame(Key(5));
  c.SetKeyFrame(Key(25));
  EXPECT_FLOAT_EQ(c.GetStartTime(), 5);
  EXPECT_FLOAT_EQ(c.GetEndTime(), 25);
  EXPECT_FLOAT_EQ(c.GetMinTime(), 5);
  EXPECT_FLOAT_EQ(c.GetMaxTime(), 25);
  EXPECT_FLOAT_EQ(c.GetDuration(), 20);
  EXPECT_TRUE(c.IsInRange(5));
  EXPECT_TRUE(c.IsInRange(25));
  EXPECT_FALSE(c.IsInRange(26));

  DAnimatedCamera e(1);
  EXPECT_FLOAT_EQ(e.GetMinTime(), 999999);
  EXPECT_FLOAT_EQ(e.GetMaxTime(), -999999);

  DAnimatedCamera loop(4);
  loop.SetLooping(100);
  // With a period of 100 the shorter way round counts: 90 to 10 is 80 apart directly but 20 across
  // the wrap, and 20 to 80 is 60 directly but 40 across it.
  const struct {
    float a, b, distance;
  } cases[] = {{10, 30, 20}, {30, 10, 20}, {90, 10, 20}, {10, 90, 20}, {0, 50, 50}, {20, 80, 40}};
  for (const auto& k : cases) {
    EXPECT_FLOAT_EQ(loop.TimeDistance(Key(k.a), Key(k.b)), k.distance) << k.a << " " << k.b;
    EXPECT_FLOAT_EQ(c.TimeDistance(Key(k.a), Key(k.b)), std::fabs(k.b - k.a));
  }
  // A path from 80 around to 20 covers 80..120, and so also 0..20.
  loop.SetKeyFrame(Key(80));
  loop.SetKeyFrame(Key(20));
  EXPECT_EQ(Times(loop), (std::vector<float>{80, 20}));
  EXPECT_FLOAT_EQ(loop.GetDuration(), 40);
  EXPECT_TRUE(loop.IsInRange(90));
  EXPECT_TRUE(loop.IsInRange(10));
  EXPECT_FALSE(loop.IsInRange(50));
}

TEST(DAnimatedCamera, LoopingSortStartsAfterTheWidestGap) {
  DAnimatedCamera c(3);
  c.SetLooping(100);
  c.SetKeyFrame(Key(90, 1));
  c.SetKeyFrame(Key(10, 2));
  c.SetKeyFrame(Key(30, 3));
  // The gaps are 20 (10 to 30), 60 (30 to 90) and 20 (90 around to 10); the path starts at the key
  // that ends the widest.
  EXPECT_EQ(Times(c), (std::vector<float>{90, 10, 30}));
  DCameraKey out;
  // Evaluate() has to come first, since it builds the splines read below. Their times run from the
  // key at 90: key 10 sits at 20 and key 30 at 40.
  c.Evaluate(20, out);
  const DNonUniformHermiteSpline* x = c.GetSpline(DAnimatedCamera::SPLINE_X);
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(x->GetCount(), 3);
  EXPECT_FLOAT_EQ(x->GetTime(0), 0);
  EXPECT_FLOAT_EQ(x->GetTime(1), 20);
  EXPECT_FLOAT_EQ(x->GetTime(2), 40);
  // At a keyframe's relative time the path passes through it.
  EXPECT_FLOAT_EQ(out.x, 2);
  EXPECT_FLOAT_EQ(out.fov, 60);
}

TEST(DAnimatedCamera, EvaluatesFromTheFirstKeyframe) {
  DAnimatedCamera c(3);
  c.SetKeyFrame(Key(10, 0, 60));
  c.SetKeyFrame(Key(20, 10, 70));
  c.SetKeyFrame(Key(30, 20, 80));
  DCameraKey out;
  // Relative time 5 is absolute time 15, halfway between the first two keys, so x is 5 and fov 65.
  // t still reports the relative 5.
  c.Evaluate(5, out);
  EXPECT_FLOAT_EQ(out.t, 5);
  EXPECT_NEAR(out.x, 5, 1e-4f);
  EXPECT_NEAR(out.y, 6, 1e-4f);
  EXPECT_NEAR(out.z, 7, 1e-4f);
  EXPECT_NEAR(out.yaw, 8, 1e-4f);
  EXPECT_NEAR(out.pitch, 9, 1e-4f);
  EXPECT_NEAR(out.roll, 10, 1e-4f);
  EXPECT_NEAR(out.fov, 65, 1e-4f);
  ASSERT_NE(c.GetSpline(DAnimatedCamera::SPLINE_PITCH), nullptr);
  EXPECT_FLOAT_EQ(c.GetSpline(DAnimatedCamera::SPLINE_PITCH)->GetValue(1), 14);
  EXPECT_FLOAT_EQ(c.GetSpline(DAnimatedCamera::SPLINE_YAW)->GetValue(1), 13);

  // Before the start the path holds its first keyframe: never a zero fov.
  c.Evaluate(-3, out);
  EXPECT_FLOAT_EQ(out.t, -3);
  EXPECT_FLOAT_EQ(out.fov, 60);
  EXPECT_FLOAT_EQ(out.x, 0);
  EXPECT_FLOAT_EQ(out.roll, 5);

  // Changing the keyframes rebuilds the splines.
  c.SetKeyFrame(Key(20, 100, 70));
  EXPECT_EQ(c.GetSpline(DAnimatedCamera::SPLINE_X), nullptr);
  c.Evaluate(10, out);
  EXPECT_FLOAT_EQ(out.x, 100);
}

TEST(DAnimatedCamera, FewKeyframes) {
  DAnimatedCamera c(2);
  DCameraKey out = Key(-1, 42);
  c.Evaluate(3, out);
  EXPECT_FLOAT_EQ(out.x, 42);  // untouched
  EXPECT_FLOAT_EQ(out.t, -1);
  c.SetKeyFrame(Key(7, 11, 50));
  c.Evaluate(3, out);
  EXPECT_FLOAT_EQ(out.t, 3);
  EXPECT_FLOAT_EQ(out.x, 11);
  EXPECT_FLOAT_EQ(out.fov, 50);
}

TEST(DAnimatedCamera, SavesAndLoadsThroughIniKeys) {
  TempDir dir;
  {
    DAnimatedCamera c(4);
    c.SetKeyFrame(Key(3, 1, 55));
    // Added second but earlier in time, this key is saved as keyframe0: the file follows the
    // sorted order.
    c.SetKeyFrame(Key(1.5f, -2.25f, 65));
    QInfo info("path.ini");
    c.Save(&info, "cam.fly");
    EXPECT_EQ(info.GetInt("cam.fly.count", -1), 2);
    EXPECT_FLOAT_EQ(info.GetFloat("cam.fly.keyframe0.t", 0), 1.5f);
    EXPECT_FLOAT_EQ(info.GetFloat("cam.fly.keyframe0.x", 0), -2.25f);
    EXPECT_FLOAT_EQ(info.GetFloat("cam.fly.keyframe1.fov", 0), 55);
    EXPECT_TRUE(info.Write());
  }
  MessageLog log;
  QInfo info("path.ini");
  DAnimatedCamera back(4);
  back.Load(&info, "cam.fly");
  ASSERT_EQ(back.GetKeyFrameCount(), 2);
  const DCameraKey* k = back.GetKeyFrame(0);
  const DCameraKey want = Key(1.5f, -2.25f, 65);
  EXPECT_FLOAT_EQ(k->t, want.t);
  EXPECT_FLOAT_EQ(k->x, want.x);
  EXPECT_FLOAT_EQ(k->y, want.y);
  EXPECT_FLOAT_EQ(k->z, want.z);
  EXPECT_FLOAT_EQ(k->yaw, want.yaw);
  EXPECT_FLOAT_EQ(k->pitch, want.pitch);
  EXPECT_FLOAT_EQ(k->roll, want.roll);
  EXPECT_FLOAT_EQ(k->fov, want.fov);
  EXPECT_FLOAT_EQ(back.GetKeyFrame(1)->t, 3);

  // Two keys meet a capacity of 1. The log also covers the load into back, so a count of one shows
  // that the larger camera did not cap.
  DAnimatedCamera small(1);
  small.Load(&info, "cam.fly");
  EXPECT_EQ(log.Count("DAnimatedCamera:Load(); more keyframes in file than allocated; capping"), 1);
  EXPECT_EQ(small.GetKeyFrameCount(), 1);

  DAnimatedCamera missing(4);
  // A key set beforehand shows that loading from a missing prefix empties the camera.
  missing.SetKeyFrame(Key(9));
  missing.Load(&info, "nothing.here");
  EXPECT_EQ(missing.GetKeyFrameCount(), 0);
}

TEST(DAnimatedCamera, LoadTakesANegativeCountAsNone) {
  TempDir dir;
  ASSERT_TRUE(TempDir::WriteFile("bad.ini", "p\n{\n  count=-5\n}\n"));
  QInfo info("bad.ini");
  // QInfo hands over -5 unchanged, so it is Load() that has to turn it into no keyframes.
  ASSERT_EQ(info.GetInt("p.count", 0), -5);
  DAnimatedCamera c(4);
  c.Load(&info, "p");
  EXPECT_EQ(c.GetKeyFrameCount(), 0);
}

TEST(DAnimatedCamera, SelfTestPrintsTheSortedLoop) {
  MessageLog log;
  DAnimatedCamera c(10);
  c.SelfTest();
  // With a period of 1000 the widest gap is from 300 around to 0, that is 700, so the sorted path
  // starts at 0.
  EXPECT_EQ(log.DebugText(),
            "DAnimatedCamera::SelfTest\nPresort: 4 keyframes\nkf[0]: t=0.00\nkf[1]: t=100.00\n"
            "kf[2]: t=200.00\nkf[3]: t=300.00\n");
  EXPECT_TRUE(c.IsLooping());
  EXPECT_FLOAT_EQ(c.GetLoopPeriod(), 1000);
}

}  // namespace
