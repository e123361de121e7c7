/*
 * Checks the parts of DCamera that can be tested on stored values: its defaults, the explicit
 * frustum, the eye point, copying and the debug print, and then the state a DCameraAnimated adds.
 * The tests set fields directly and read back fields, a returned vector or the captured log.
 * Neither InstallState() nor Apply() is called, so the matrices hold just what was put in them.
 */
#include <gtest/gtest.h>

#include "testsupport/messagelog.h"
#include "zq/camera/dcamera.h"
#include "zq/camera/dcameraanimated.h"

namespace {

void ExpectVec(const DVector3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-4f);
  EXPECT_NEAR(v.y, y, 1e-4f);
  EXPECT_NEAR(v.z, z, 1e-4f);
}

TEST(DCamera, StartsWithTheDocumentedConfiguration) {
  DCamera c;
  EXPECT_EQ(c.method, 0);
  EXPECT_EQ(c.flags, 0);
  EXPECT_FLOAT_EQ(c.zNear, 0.1f);
  EXPECT_FLOAT_EQ(c.zFar, 1000);
  EXPECT_FLOAT_EQ(c.aspect, 0);
  EXPECT_FLOAT_EQ(c.fov, 60);
  EXPECT_FLOAT_EQ(c.windowLeft, 0);
  EXPECT_FLOAT_EQ(c.windowRight, 1);
  EXPECT_EQ(c.viewportWidth, 100);
  EXPECT_EQ(c.viewportHeight, 100);
  EXPECT_TRUE(c.up.Equals(0, 1, 0));
  EXPECT_FLOAT_EQ(c.distance, 1);
  // A plain camera reports a good shot; a camera with its own judgement overrides IsGoodShot(), as
  // the stub in the director tests does.
  EXPECT_TRUE(c.IsGoodShot());
  EXPECT_FLOAT_EQ(c.projection.m[0], 1);
  EXPECT_FLOAT_EQ(c.objectMatrix.m[15], 1);
}

TEST(DCamera, SetFrustumStoresSixValuesAndTheFlag) {
  DCamera c;
  c.flags = DCamera::FLAG_MIRROR;
  c.SetFrustum(-1, 2, -3, 4, 0.5f, 50);
  // The new flag is added to those already set, so a mirrored camera stays mirrored. The clip
  // planes are overwritten too.
  EXPECT_EQ(c.flags, DCamera::FLAG_MIRROR | DCamera::FLAG_FRUSTUM);
  EXPECT_FLOAT_EQ(c.frustumLeft, -1);
  EXPECT_FLOAT_EQ(c.frustumRight, 2);
  EXPECT_FLOAT_EQ(c.frustumBottom, -3);
  EXPECT_FLOAT_EQ(c.frustumTop, 4);
  EXPECT_FLOAT_EQ(c.zNear, 0.5f);
  EXPECT_FLOAT_EQ(c.zFar, 50);
}

TEST(DCamera, GetFromPerMethod) {
  MessageLog log;
  DCamera c;
  c.from = DVector3(1, 2, 3);
  c.target = DVector3(0, 0, -10);
  c.objectMatrix.m[12] = 7;
  c.objectMatrix.m[13] = 8;
  c.objectMatrix.m[14] = 9;
  // Method 2 returns the translation of the object matrix, elements 12 to 14. Method 4 returns
  // from - target: (1, 2, 3) - (0, 0, -10) = (1, 2, 13). Method 5 returns zero without a warning,
  // while the methods marked true return zero with one.
  struct Case {
    int method;
    DVector3 expected;
    bool warns;
  } cases[] = {
      {0, {1, 2, 3}, false}, {2, {7, 8, 9}, false}, {4, {1, 2, 13}, false}, {5, {0, 0, 0}, false},
      {1, {0, 0, 0}, true},  {3, {0, 0, 0}, true},  {6, {0, 0, 0}, true},   {9, {0, 0, 0}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.method);
    c.method = k.method;
    // The log grows over the loop, so each case compares with its own starting count. out starts
    // at 5 to show that zero is really written.
    const int before = log.Count("DCamera:GetFrom(); unsupported method");
    DVector3 out(5, 5, 5);
    c.GetFrom(out);
    ExpectVec(out, k.expected.x, k.expected.y, k.expected.z);
    EXPECT_EQ(log.Count("DCamera:GetFrom(); unsupported method") - before, k.warns ? 1 : 0);
  }
  EXPECT_EQ(log.Count("unsupported method 3"), 1);
}

TEST(DCamera, CopyFromTakesEveryValueButKeepsTheType) {
  // A subclass as destination shows that the copy leaves the object's type alone: Activate() still
  // reaches this override afterwards.
  struct Counting : DCamera {
    void Activate() override { activations++; }
    int activations = 0;
  };
  DCamera src;
  src.method = 4;
  src.flags = 5;
  // Adds the frustum flag, so flags goes from 5 to 7, and sets the clip planes to 5 and 6.
  src.SetFrustum(1, 2, 3, 4, 5, 6);
  src.aspect = 1.5f;
  src.fov = 45;
  src.windowLeft = 0.25f;
  src.windowRight = 0.75f;
  src.shearX = 0.1f;
  src.shearY = 0.2f;
  src.projection.m[3] = 11;
  src.farProjection.m[4] = 12;
  src.modelview.m[5] = 13;
  src.spare.m[6] = 14;
  src.viewportX = 1;
  src.viewportY = 2;
  src.viewportWidth = 3;
  src.viewportHeight = 4;
  src.from = DVector3(1, 1, 1);
  src.target = DVector3(2, 2, 2);
  src.up = DVector3(3, 3, 3);
  src.aux = DVector3(4, 4, 4);
  src.yaw = 1;
  src.pitch = 2;
  src.roll = 3;
  src.extraYaw = 4;
  src.azimuth = 5;
  src.elevation = 6;
  src.twist = 7;
  src.distance = 8;
  src.objectMatrix.m[7] = 15;

  Counting dst;
  dst.CopyFrom(src);
  dst.Activate();
  EXPECT_EQ(dst.activations, 1);
  EXPECT_EQ(dst.method, 4);
  EXPECT_EQ(dst.flags, 7);
  // 1 + 2 + 3 + 4: no bound is zero, so one left at zero would lower the sum.
  EXPECT_FLOAT_EQ(dst.frustumLeft + dst.frustumRight + dst.frustumBottom + dst.frustumTop, 10);
  EXPECT_FLOAT_EQ(dst.zNear, 5);
  EXPECT_FLOAT_EQ(dst.zFar, 6);
  EXPECT_FLOAT_EQ(dst.aspect, 1.5f);
  EXPECT_FLOAT_EQ(dst.fov, 45);
  EXPECT_FLOAT_EQ(dst.windowLeft, 0.25f);
  EXPECT_FLOAT_EQ(dst.windowRight, 0.75f);
  EXPECT_FLOAT_EQ(dst.shearX, 0.1f);
  EXPECT_FLOAT_EQ(dst.shearY, 0.2f);
  EXPECT_FLOAT_EQ(dst.projection.m[3], 11);
  EXPECT_FLOAT_EQ(dst.farProjection.m[4], 12);
  EXPECT_FLOAT_EQ(dst.modelview.m[5], 13);
  EXPECT_FLOAT_EQ(dst.spare.m[6], 14);
  EXPECT_EQ(dst.viewportX + dst.viewportY + dst.viewportWidth + dst.viewportHeight, 10);
  EXPECT_TRUE(dst.from.Equals(1, 1, 1));
  EXPECT_TRUE(dst.target.Equals(2, 2, 2));
  EXPECT_TRUE(dst.up.Equals(3, 3, 3));
  EXPECT_TRUE(dst.aux.Equals(4, 4, 4));
  EXPECT_FLOAT_EQ(dst.yaw + dst.pitch + dst.roll + dst.extraYaw, 10);
  EXPECT_FLOAT_EQ(dst.azimuth + dst.elevation + dst.twist, 18);
  EXPECT_FLOAT_EQ(dst.distance, 8);
  EXPECT_FLOAT_EQ(dst.objectMatrix.m[7], 15);
}

TEST(DCamera, DbgPrintListsTheProjectionAndTheView) {
  MessageLog log;
  DCamera c;
  c.aspect = 1.25f;
  c.DbgPrint("main");
  const std::string text = log.DebugText();
  char head[128];
  // The object's address is part of the text, so the expected head is built at run time with the
  // same %p.
  snprintf(head, sizeof head, "DCamera [%p/main]: fov 60.00 aspect 1.25 prj 0.00-1.00\n",
           static_cast<void*>(&c));
  EXPECT_EQ(text.rfind(head, 0), 0u) << text;
  EXPECT_NE(text.find("modelView"), std::string::npos);
}

TEST(DCameraAnimated, HoldsAQuietShakerAndZeroState) {
  DCamera* cam = new DCameraAnimated;
  auto* a = static_cast<DCameraAnimated*>(cam);
  EXPECT_FLOAT_EQ(a->shaker.period, 1);
  EXPECT_FLOAT_EQ(a->shaker.amplitude, 0);
  EXPECT_FLOAT_EQ(a->shaker.maxAmplitude, 0);
  EXPECT_FLOAT_EQ(a->shaker.time, 0);
  EXPECT_FLOAT_EQ(a->animValue, 0);
  EXPECT_TRUE(a->animVector0.IsZero());
  EXPECT_TRUE(a->animVector1.IsZero());
  EXPECT_FLOAT_EQ(a->fov, 60);
  // Deleting through the base needs a virtual destructor in DCamera; without one this is undefined
  // behaviour.
  delete cam;  // through the base, as directors' owners do
}

}  // namespace
