/*
 * Checks the scalar vector, matrix, quaternion, plane and box types and a few free helpers against
 * small cases whose answers can be worked out by hand. The tests share only constants and two
 * comparison helpers; each builds its own objects, so they run in any order. Several chain types
 * together, turning a quaternion into a matrix and then applying that to a vector, so a failure
 * there may come from either step. Many expectations fix conventions that callers depend on: angle
 * units, argument order, and the results for degenerate input.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "zq/math/dbox.h"
#include "zq/math/dmatrix3.h"
#include "zq/math/dmatrix4.h"
#include "zq/math/dplane3.h"
#include "zq/math/dquat.h"
#include "zq/math/dvector3.h"

namespace {

// An absolute tolerance: about 84 float steps just above 1, but only about ten at 13, the largest
// coordinate compared with it.
constexpr float kEps = 1e-5f;
const float kHalfPi = static_cast<float>(ZQ_PI / 2);

void ExpectVec(const DVector3& v, float x, float y, float z, float eps = kEps) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

// With eps = 0 the values must be equal, which lets a caller check that a matrix was left
// untouched.
void ExpectMatrix(const DMatrix4& a, const DMatrix4& b, float eps = kEps) {
  for (int i = 0; i < 16; i++) EXPECT_NEAR(a.m[i], b.m[i], eps) << "index " << i;
}

TEST(DVector3, ShortVectorsHaveNoDirection) {
  // The two methods give up at different lengths. At 0.001 Normalize already falls back to (0, 1,
  // 0) while GetNormalized still finds (1, 0, 0); at 0.000005 the latter gives zero.
  struct Case {
    DVector3 in;
    DVector3 normalized, getNormalized;
  } cases[] = {
      {DVector3(0, 0, 0), DVector3(0, 1, 0), DVector3(0, 0, 0)},
      {DVector3(0.001f, 0, 0), DVector3(0, 1, 0), DVector3(1, 0, 0)},
      {DVector3(0.000005f, 0, 0), DVector3(0, 1, 0), DVector3(0, 0, 0)},
      {DVector3(3, 0, 4), DVector3(0.6f, 0, 0.8f), DVector3(0.6f, 0, 0.8f)},
  };
  for (const Case& c : cases) {
    DVector3 n = c.in;
    n.Normalize();
    ExpectVec(n, c.normalized.x, c.normalized.y, c.normalized.z);
    DVector3 g;
    c.in.GetNormalized(g);
    ExpectVec(g, c.getNormalized.x, c.getNormalized.y, c.getNormalized.z);
  }
  DVector3 zero;
  zero.SetLength(5);
  EXPECT_TRUE(zero.IsZero());
  DVector3 v(0, 3, 4);
  v.SetLength(10);
  ExpectVec(v, 0, 6, 8);
}

TEST(DVector3, ArithmeticCrossWrapAndInvalid) {
  DVector3 a(1, 0, 0), b(0, 1, 0), c;
  c.Cross(a, b);
  ExpectVec(c, 0, 0, 1);
  Cross(b, a, c);
  ExpectVec(c, 0, 0, -1);
  EXPECT_FLOAT_EQ(DVector3(1, 2, 3).Dot(DVector3(4, 5, 6)), 32);
  EXPECT_FLOAT_EQ(DVector3(1, 1, 1).Distance(DVector3(4, 5, 1)), 5);

  // Wrapping goes into [0, 360) in both directions: -30 + 360 = 330, 370 - 360 = 10, and the exact
  // multiple 720 becomes 0, not 360.
  DVector3 w(-30, 370, 720);
  w.Wrap(360);
  ExpectVec(w, 330, 10, 0);

  EXPECT_FALSE(DVector3(1, 2, 3).HasInvalid());
  EXPECT_TRUE(DVector3(1, INFINITY, 3).HasInvalid());
  EXPECT_TRUE(DVector3(NAN, 2, 3).HasInvalid());
  EXPECT_TRUE(DVector3(1, 2, 3) != DVector3(1, 2, 4));

  DVector3 keep(1, 2, 3);
  keep = 7.0f;  // warns, keeps the value
  ExpectVec(keep, 1, 2, 3);
}

TEST(DMatrix4, ColumnMajorLayoutAndProducts) {
  DMatrix4 t;
  t.AddTranslation(DVector3(1, 2, 3));
  EXPECT_EQ(t.m[12], 1);
  EXPECT_EQ(t.m[13], 2);
  EXPECT_EQ(t.m[14], 3);

  DMatrix4 r;
  r.MakeRotationZ(kHalfPi);
  // T*R rotates first, then translates.
  DMatrix4 tr;
  tr.SetProduct(t, r);
  DVector3 out;
  // (1, 0, 0) turns to (0, 1, 0), then moves to (1, 3, 3). The opposite order would give (-2, 2,
  // 3).
  tr.ProjectPoint(DVector3(1, 0, 0), out);
  ExpectVec(out, 1, 3, 3);

  // Aliased forms give the same result as the plain product.
  DMatrix4 a = t, b = r;
  // The destination is the left operand here and the right one for b, so a product that overwrote
  // elements it still had to read would show up.
  a.SetProduct(a, r);
  ExpectMatrix(a, tr);
  b.SetProduct(t, b);
  ExpectMatrix(b, tr);
  DMatrix4 into;
  t.MultiplyInto(into, r);
  ExpectMatrix(into, tr);

  DMatrix4 inv = tr;
  inv.InvertRigid();
  DMatrix4 id;
  inv.Multiply(tr);
  ExpectMatrix(inv, id);
}

TEST(DMatrix4, RotationsAndEuler) {
  const float a = 0.7f;
  DMatrix4 e, y, x;
  // The matrix takes the Y angle first, then X, in radians; DQuat::FromEuler takes X first and in
  // degrees.
  e.FromEuler(a, 0, 0);
  y.MakeRotationY(a);
  ExpectMatrix(e, y);
  e.FromEuler(0, a, 0);
  x.MakeRotationX(a);
  ExpectMatrix(e, x);

  DMatrix4 axis;
  axis.MakeRotation(a, 0, 1, 0);
  ExpectMatrix(axis, y);

  DMatrix4 z;
  z.MakeRotationZ(kHalfPi);
  float ya, xa, za;
  z.ToEuler(ya, xa, za);
  EXPECT_NEAR(ya, 0, kEps);
  EXPECT_NEAR(xa, 0, kEps);
  EXPECT_NEAR(za, kHalfPi, kEps);

  // ToEuler reads the angles of Ry * Rz * Rx, an order of its own.
  DMatrix4 all, rz, rx;
  all.MakeRotationY(0.3f);
  rz.MakeRotationZ(0.5f);
  rx.MakeRotationX(-0.2f);
  all.Multiply(rz);
  all.Multiply(rx);
  all.ToEuler(ya, xa, za);
  EXPECT_NEAR(ya, 0.3f, 1e-4);
  EXPECT_NEAR(xa, -0.2f, 1e-4);
  EXPECT_NEAR(za, 0.5f, 1e-4);

  DMatrix3 m3;
  m3.FromMatrix4(all);
  m3.ToEuler(ya, xa, za);
  EXPECT_NEAR(ya, 0.3f, 1e-4);
}

TEST(DMatrix4, BasisPerspectiveAndShadow) {
  DMatrix4 m;
  m.AddTranslation(DVector3(9, 9, 9));
  const DMatrix4 before = m;
  // Parallel vectors span no basis: the call must return false and leave the matrix as it was,
  // translation included.
  EXPECT_FALSE(m.MakeBasis(DVector3(0, 0, 1), DVector3(0, 0, 1)));
  ExpectMatrix(m, before, 0);
  ASSERT_TRUE(m.MakeBasis(DVector3(0, 0, 1), DVector3(0, 1, 0)));
  // The first column is forward x up = (0, 0, 1) x (0, 1, 0) = (-1, 0, 0), so this basis is
  // mirrored (determinant -1). The earlier translation of 9 is cleared.
  const float want[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; i++) EXPECT_NEAR(m.m[i], want[i], kEps);

  // The matrix of gluPerspective(90, 2, 1, 3).
  DMatrix4 p;
  p.MakePerspective(90, 2, 1, 3);
  // cot(45 degrees) = 1 goes to m[5] and, divided by the aspect 2, to m[0]. Depth gives (3 + 1) /
  // (1 - 3) = -2 and 2 * 3 * 1 / (1 - 3) = -3.
  EXPECT_NEAR(p.m[0], 0.5f, kEps);
  EXPECT_NEAR(p.m[5], 1, kEps);
  EXPECT_NEAR(p.m[10], -2, kEps);
  EXPECT_NEAR(p.m[11], -1, kEps);
  EXPECT_NEAR(p.m[14], -3, kEps);
  EXPECT_EQ(p.m[15], 0);

  // A point above the ground, lit straight from above, lands below itself.
  DMatrix4 s;
  s.MakeShadowDirectional(DPlane3(), DVector3(0, -1, 0));
  DVector3 out;
  s.ProjectPoint(DVector3(2, 5, -1), out);
  ExpectVec(out, 2, 0, -1);
  // The light at height 10 passes the point at height 5 halfway down, so x doubles from 1 to 2.
  // This needs ProjectPoint's division by w.
  s.MakeShadowPoint(DPlane3(), DVector3(0, 10, 0));
  s.ProjectPoint(DVector3(1, 5, 0), out);
  ExpectVec(out, 2, 0, 0);
}

TEST(DQuat, EulerAxisAngleAndMatrices) {
  DQuat e, aa;
  e.FromEuler(90, 0, 0);
  // The axis has length 2, so FromAxisAngle must normalize it. Its angle is in radians, whereas
  // ToAxisAngle below returns degrees.
  aa.FromAxisAngle(DVector3(2, 0, 0), kHalfPi);
  EXPECT_NEAR(e.w, aa.w, kEps);
  EXPECT_NEAR(e.x, aa.x, kEps);
  EXPECT_NEAR(e.y, aa.y, kEps);
  EXPECT_NEAR(e.z, aa.z, kEps);

  DMatrix4 m;
  m.FromQuat(e);
  DVector3 out;
  m.TransformVector(DVector3(0, 1, 0), out);
  ExpectVec(out, 0, 0, 1);
  EXPECT_NEAR(m.m[15], 1, kEps);

  DVector3 axis;
  EXPECT_NEAR(e.ToAxisAngle(axis), 90, 1e-3);
  ExpectVec(axis, 1, 0, 0);

  // Round trips through both matrix forms.
  DQuat q;
  q.FromEuler(20, -35, 50);
  DMatrix4 m4;
  m4.FromQuat(q);
  DQuat back;
  m4.ToQuat(back);
  // q and -q are the same rotation, so a dot product of -1 is as good as 1.
  EXPECT_NEAR(std::fabs(back.Dot(q)), 1, 1e-5);
  DMatrix3 m3;
  m3.FromQuat(q);
  back.FromMatrix3(m3);
  EXPECT_NEAR(std::fabs(back.Dot(q)), 1, 5e-3);  // fast inverse root

  DQuat yq;
  yq.FromAxisAngle(DVector3(0, 1, 0), 0.4f);
  DVector3 eul;
  yq.ToEuler(eul);
  ExpectVec(eul, 0, 0.4f, 0);

  DQuat inv, prod;
  q.Inverse(inv);
  prod.SetProduct(q, inv);
  EXPECT_NEAR(prod.w, 1, kEps);
}

TEST(DQuat, SlerpAndNlerp) {
  DQuat a, b, out;
  a.FromAxisAngle(DVector3(0, 0, 1), 0);
  b.FromAxisAngle(DVector3(0, 0, 1), 1.0f);
  a.Slerp(b, 0.25f, out);
  DQuat want;
  want.FromAxisAngle(DVector3(0, 0, 1), 0.25f);
  EXPECT_NEAR(out.w, want.w, kEps);
  EXPECT_NEAR(out.z, want.z, kEps);

  // Nearly equal rotations blend to their mean whatever t is.
  DQuat near;
  near.FromAxisAngle(DVector3(0, 0, 1), 0.0005f);
  a.Slerp(near, 0.3f, out);
  // near.z is about 0.00025, so the mean is 0.000125; weighting by t = 0.3 would give 0.000075,
  // well outside this tolerance.
  EXPECT_NEAR(out.z, 0.5f * near.z, 1e-7);

  // The opposite sign of the same rotation gives this rotation back.
  DQuat r;
  r.FromAxisAngle(DVector3(1, 1, 0), 0.8f);
  DQuat neg(-r.w, -r.x, -r.y, -r.z);
  // A plain blend at t = 0.5 would sum r and -r to zero, leaving nothing to normalize.
  r.Slerp(neg, 0.5f, out);
  EXPECT_TRUE(out == r);

  a.Nlerp(b, 0.5f, out);
  EXPECT_NEAR(out.Length(), 1, 3e-3);
}

TEST(DPlane3AndDBox, ClassifyContainsCornersSweep) {
  DPlane3 ground;
  // The plane has thickness: 0.000005 away still counts as on it, 0.00002 does not.
  EXPECT_EQ(ground.Classify(DVector3(0, 0.000005f, 0)), DPlane3::ON_PLANE);
  EXPECT_EQ(ground.Classify(DVector3(0, 0.00002f, 0)), DPlane3::IN_FRONT);
  EXPECT_EQ(ground.Classify(DVector3(0, -0.00002f, 0)), DPlane3::BEHIND);
  EXPECT_FALSE(ground.IsBehind(DVector3(0, 0, 0)));

  DPlane3 p;
  p.FromPoints(DVector3(0, 2, 0), DVector3(1, 2, 0), DVector3(0, 2, 1));
  EXPECT_NEAR(p.Distance(DVector3(5, 2, 5)), 0, kEps);
  EXPECT_NEAR(std::fabs(p.normal.y), 1, kEps);

  DBox box(DVector3(0, 0, 0), DVector3(1, 2, 3));
  // The box is half-open: its min corner is inside, its max corner outside.
  EXPECT_TRUE(box.Contains(0, 0, 0));
  EXPECT_FALSE(box.Contains(1, 2, 3));
  DVector3 c;
  // The index is read as bits: 5 = 101b takes the max of x and z and the min of y.
  box.GetCorner(5, c);
  ExpectVec(c, 1, 0, 3);
  box.GetCorner(8, c);
  ExpectVec(c, 0, 0, 0);
  EXPECT_NEAR(DBox(DVector3(0, 0, 0), DVector3(2, 0, 0)).GetRadius(), 1, kEps);

  DBox s;
  // The direction is used unnormalized: (1, 1, 1) + 2 * (-1, 0, 2) ends at (-1, 1, 5), and the box
  // spans both ends.
  s.FromSweep(DVector3(1, 1, 1), DVector3(-1, 0, 2), 2);
  ExpectVec(s.min, -1, 1, 1);
  ExpectVec(s.max, 1, 1, 5);

  DBox merged = box;
  merged.Merge(s);
  ExpectVec(merged.min, -1, 0, 0);
  ExpectVec(merged.max, 1, 2, 5);

  DMatrix4 rot;
  rot.MakeRotationY(kHalfPi);
  DBox o;
  // The second argument holds half extents. The quarter turn about Y swaps those of x and z,
  // giving (3, 2, 1) around x = 10.
  o.FromOrientedBox(DVector3(10, 0, 0), DVector3(1, 2, 3), rot);
  ExpectVec(o.min, 7, -2, -1);
  ExpectVec(o.max, 13, 2, 1);
}

TEST(ZqHelpers, NumericHelpers) {
  // Despite the name, infinities count too; the largest finite float does not.
  EXPECT_TRUE(zqIsNaN(INFINITY));
  EXPECT_TRUE(zqIsNaN(-INFINITY));
  EXPECT_TRUE(zqIsNaN(NAN));
  EXPECT_FALSE(zqIsNaN(3.4028235e38f));
  EXPECT_NEAR(zqInvSqrt(4.0f), 0.5f, 0.5f * 0.002f);
  EXPECT_EQ(zqSign(0), 1);
  EXPECT_EQ(zqSign(-4), -1);

  DVector3 out;
  // The axis is given by two points, not a point and a direction, and the turn is right-handed: x
  // goes to y about z.
  zqRotateAroundAxis(DVector3(1, 0, 0), ZQ_PI / 2, DVector3(0, 0, 0), DVector3(0, 0, 1), out);
  ExpectVec(out, 0, 1, 0);
  zqRotateAroundAxis(DVector3(1, 0, 0), ZQ_PI / 2, DVector3(0, 0, 0), DVector3(0, 1, 0), out);
  ExpectVec(out, 0, 0, -1);
  zqRotateAroundAxis(DVector3(0, 1, 0), ZQ_PI / 2, DVector3(0, 0, 0), DVector3(1, 0, 0), out);
  ExpectVec(out, 0, 0, 1);
  // An axis that does not pass through the origin.
  zqRotateAroundAxis(DVector3(2, 0, 0), ZQ_PI, DVector3(1, 0, 0), DVector3(1, 0, 1), out);
  ExpectVec(out, 0, 0, 0);
}

TEST(ZqHelpers, InverseBilinear) {
  float u = -1, v = -1;
  // The unit square, whose opposite sides are parallel, is refused even for the point at its
  // centre.
  EXPECT_FALSE(zqInverseBilinear(DVector3(0.5f, 0, 0.5f), DVector3(), DVector3(0, 0, 0),
                                 DVector3(1, 0, 0), DVector3(0, 0, 1), DVector3(1, 0, 1), u, v));
  // For u = 0.3, v = 0.6 the last two corners weigh 0.42 and 0.18: x = 0.12 + 0.18 * 1.3 = 0.354,
  // z = -0.42 - 0.18 * 1.4 = -0.672.
  ASSERT_TRUE(zqInverseBilinear(DVector3(0.354f, 0, -0.672f), DVector3(), DVector3(0, 0, 0),
                                DVector3(1, 0, 0), DVector3(0, 0, -1), DVector3(1.3f, 0, -1.4f), u,
                                v));
  EXPECT_NEAR(u, 0.3f, 1e-3);
  EXPECT_NEAR(v, 0.6f, 1e-3);
}

}  // namespace
