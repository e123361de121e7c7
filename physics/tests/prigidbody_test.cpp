// PRigidBody over the physics kit: accumulators and the kit's callback,
// Sync and the transforms, the NaN repair, shapes and the ball joint.
#include "physics/prigidbody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "physics/pnewtonbody.h"
#include "physics/pnewtongeom.h"
#include "physics/pnewtonworld.h"
#include "platform/physkit/pkbody.h"
#include "platform/physkit/pkcollision.h"
#include "platform/physkit/pkworld.h"

namespace {

// Drives PRigidBody the way its owners do. The owner clears the accumulators, adds forces and
// updates the world, during which the kit pulls force and torque from the body; Sync then copies
// the kit's pose and velocities back into the body's fields. Setters reach the kit at once, but
// the rotation matrix R is stale until Sync or UpdateRotationMatrix, so several tests call Sync
// before they use body-frame functions. RigidFixture supplies the world and catches warnings in
// g_messages for each test.
std::vector<std::string> g_messages;
void Capture(const char* text) {
  g_messages.push_back(text);
}

struct RigidFixture : ::testing::Test {
  void SetUp() override {
    g_messages.clear();
    previous = qwarn_set_handler(Capture);
  }
  void TearDown() override { qwarn_set_handler(previous); }
  // Counts the messages that contain the text, so a test can also prove that something was
  // reported only once.
  int Count(const std::string& part) const {
    int n = 0;
    for (const std::string& m : g_messages)
      n += m.find(part) != std::string::npos;
    return n;
  }
  // One step as the owners do it: forces, update, sync.
  void Step(PRigidBody& b, const DVector3& f, const DVector3* at = nullptr) {
    b.ClearForces();
    if (at) {
      b.AddForceAtBodyPos(f, *at);
    } else {
      b.AddForce(f);
    }
    world.Update(0.001f);
    b.Sync(0.001f);
  }
  QDbgHandler previous = nullptr;
  // Only one PNewtonWorld may exist at a time, which holds here because gtest builds a new fixture
  // for each test. Bodies are locals of the test and so are gone before the world is.
  PNewtonWorld world;
};

// The tolerance applies to each axis separately, not to the distance between the points.
void ExpectNear(const DVector3& a, const DVector3& b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(RigidFixture, ConstructedStateAndKitSettings) {
  PRigidBody b(&world);
  EXPECT_EQ(b.mass, 0);
  EXPECT_EQ(b.invMass, 0);
  EXPECT_EQ(b.freeze, 1);
  EXPECT_EQ(b.shape, PRigidBody::SHAPE_NONE);
  EXPECT_EQ(b.uniqueId, -1);
  EXPECT_EQ(b.jointParentId, -1);
  EXPECT_FLOAT_EQ(b.jointLimits[2], 90);
  EXPECT_EQ(b.rotation, DQuat(1, 0, 0, 0));
  PkBody* kit = b.GetKitBody();
  ASSERT_NE(kit, nullptr);
  float m, ix, iy, iz;
  kit->GetMassMatrix(m, ix, iy, iz);
  // The kit body starts with a mass of 2 while the PRigidBody still reports 0; the two agree only
  // once SetMass is called.
  EXPECT_FLOAT_EQ(m, 2);
  EXPECT_FLOAT_EQ(kit->GetLinearDamping(), 0.01f);
  EXPECT_EQ(kit->GetUserData(), &b);
  EXPECT_EQ(kit->GetFreezeState(), 0);
  EXPECT_EQ(kit->GetCollision()->GetKind(), PkCollision::KIND_NULL);
  // With no mass the inverse stays 0 instead of dividing by zero.
  b.SetMass(0, 1, 1, 1);
  EXPECT_EQ(b.invMass, 0);
  b.SetMass(4, 1, 2, 3);
  EXPECT_FLOAT_EQ(b.invMass, 0.25f);
  b.StoreMass(8);
  EXPECT_FLOAT_EQ(b.invMass, 0.125f);
  kit->GetMassMatrix(m, ix, iy, iz);
  EXPECT_FLOAT_EQ(m, 4);  // StoreMass does not tell the kit
}

TEST_F(RigidFixture, ForceAtCentreOfMassTurnsNothingAndALeverGivesItsTorque) {
  PRigidBody b(&world);
  b.SetMass(10, 1, 1, 1);
  b.SetCentreOfMass(DVector3(0, 0.5f, 0));
  // Brings R and the stored state up to date before body positions are turned into world levers.
  b.Sync(0.001f);
  b.AddForceAtBodyPos(DVector3(100, 0, 0), DVector3(0, 0.5f, 0));
  EXPECT_EQ(b.torque, DVector3(0, 0, 0));
  EXPECT_EQ(b.force, DVector3(100, 0, 0));
  b.ClearForces();
  // Lever (0, 1, 0) from the centre of mass, force (100, 0, 0): torque (0, 0, -100).
  b.AddForceAtBodyPos(DVector3(100, 0, 0), DVector3(0, 1.5f, 0));
  ExpectNear(b.torque, DVector3(0, 0, -100), 1e-4f);
  // Body-frame forces turn with R: a quarter turn about y maps body x to world -z.
  DQuat q;
  q.FromAxisAngle(DVector3(0, 1, 0), 1.5707963f);
  b.SetRotation(q);
  // SetRotation alone leaves R as it was, and the body-frame calls below would still use the old
  // axes.
  b.Sync(0.001f);
  b.ClearForces();
  b.AddBodyForce(DVector3(1, 0, 0));
  ExpectNear(b.force, DVector3(0, 0, -1), 1e-5f);
  b.AddBodyTorque(DVector3(0, 0, 2));
  // The same quarter turn maps body z to world x.
  ExpectNear(b.torque, DVector3(2, 0, 0), 1e-5f);
  b.ClearForces();
  // The point lies (1, 0, 0) from the centre of mass, which the turn maps to (0, 0, -1) in the
  // world. The force is along the turn axis and so keeps its direction.
  b.AddBodyForceAtBodyPos(DVector3(0, 10, 0), DVector3(1, 0.5f, 0));
  ExpectNear(b.force, DVector3(0, 10, 0), 1e-5f);
  ExpectNear(b.torque, DVector3(10, 0, 0), 1e-4f);  // lever (0, 0, -1) x (0, 10, 0)
}

TEST_F(RigidFixture, TheKitPullsTheAccumulatorsAndSyncReadsTheMotion) {
  PRigidBody b(&world);
  b.SetMass(2, 1, 1, 1);
  PkBody* kit = b.GetKitBody();
  // Both dampings are switched off so that the plain formulas for constant force and torque hold.
  kit->SetLinearDamping(0);
  const float none[3] = {0, 0, 0};
  kit->SetAngularDamping(none);
  for (int i = 0; i < 1000; i++) {
    // The accumulators outlive the step, so without this the force would grow by 4 N each time
    // round.
    b.ClearForces();
    b.AddForce(DVector3(4, 0, 0));
    // The body spins about its own y axis, which therefore stays equal to world y, and the torque
    // keeps its direction.
    b.AddBodyTorque(DVector3(0, 0.5f, 0));
    world.Update(0.001f);
    b.Sync(0.001f);
  }
  ExpectNear(b.velocity, DVector3(2, 0, 0), 0.01f);  // 4 N / 2 kg for 1 s
  // Half of 2 m/s² times 1 s squared is 1 m. In the same time a torque of 0.5 on an inertia of 1
  // gives 0.5 rad/s.
  EXPECT_NEAR(b.position.x, 1, 0.01f);
  EXPECT_NEAR(b.angularVelocity.y, 0.5f, 0.01f);
  // bodyVelocity is velocity in the body frame.
  DVector3 back;
  b.WorldToBodyDir(b.velocity, back);
  ExpectNear(b.bodyVelocity, back, 1e-5f);
  // The accumulators are not cleared by the step.
  EXPECT_EQ(b.force, DVector3(4, 0, 0));
}

TEST_F(RigidFixture, PoseSettersAndTransforms) {
  PRigidBody b(&world);
  b.SetMass(1, 1, 1, 1);
  b.SetPosition(DVector3(1, 2, 3));
  DQuat q;
  q.FromAxisAngle(DVector3(0, 0, 1), 1.5707963f);
  b.SetRotation(q);
  DVector3 out;
  // R is not rebuilt before Sync or UpdateRotationMatrix.
  b.BodyToWorldDir(DVector3(1, 0, 0), out);
  EXPECT_EQ(out, DVector3(1, 0, 0));
  // Rebuilds R from the quaternion alone, without reading anything from the kit.
  b.UpdateRotationMatrix();
  b.BodyToWorldDir(DVector3(1, 0, 0), out);
  ExpectNear(out, DVector3(0, 1, 0), 1e-6f);
  b.Sync(0.001f);
  ExpectNear(b.position, DVector3(1, 2, 3), 1e-6f);
  // q and -q are the same rotation, so the sign of the dot product is ignored.
  EXPECT_NEAR(std::fabs(b.rotation.Dot(q)), 1, 1e-5f);
  b.BodyToWorldPos(DVector3(1, 0, 0), out);
  // Body x turns into world y, giving (0, 1, 0), and the position (1, 2, 3) is added.
  ExpectNear(out, DVector3(1, 3, 3), 1e-5f);
  b.WorldToBodyDir(DVector3(0, 1, 0), out);
  ExpectNear(out, DVector3(1, 0, 0), 1e-6f);
  const float* m = b.GetKitMatrix();
  EXPECT_FLOAT_EQ(m[13], 2);
  EXPECT_NEAR(m[1], 1, 1e-6f);  // body x axis in world, the matrix's first row
}

TEST_F(RigidFixture, PointVelocityIsInTheBodyFrame) {
  PRigidBody b(&world);
  b.SetMass(1, 1, 1, 1);
  DQuat q;
  q.FromAxisAngle(DVector3(0, 1, 0), 1.5707963f);  // body x is world -z
  b.SetRotation(q);
  b.SetVelocity(DVector3(0, 0, -3));    // forward along body x
  b.SetRotVelocity(DVector3(0, 0, 2));  // about world z = body -x
  b.GetKitBody()->SetLinearDamping(0);
  // A step of no time leaves the pose and the velocities as they were set, so the expected values
  // are exact.
  world.Update(0);
  b.Sync(0.001f);
  ExpectNear(b.bodyVelocity, DVector3(3, 0, 0), 1e-4f);
  DVector3 v;
  // Spin about body -x moves the body point (0, 1, 0) along body -z.
  b.GetPointVelocity(DVector3(0, 1, 0), v);
  // The spin is (-2, 0, 0) in the body frame. Crossed with the point (0, 1, 0) it gives (0, 0,
  // -2), which is added to the body's own (3, 0, 0).
  ExpectNear(v, DVector3(3, 0, -2), 1e-4f);
}

TEST_F(RigidFixture, AngularAccelerationIsScaledDownAtLowSpin) {
  // The factor is 10 times the square of the spin, held at 1: 0.1 gives 0.1 and 0.3 gives 0.9,
  // while 1.0 would give 10 and is cut to 1.
  struct Case {
    float omega, factor;
  } cases[] = {{0.1f, 10 * 0.01f}, {1.0f, 1}, {0.3f, 10 * 0.09f}};
  for (const Case& c : cases) {
    PRigidBody b(&world);
    b.SetMass(1, 1, 1, 1);
    // Stores a spin of 0 as the previous value, so the next Sync sees the whole of omega as the
    // change.
    b.Sync(0.001f);
    b.SetRotVelocity(DVector3(0, c.omega, 0));
    b.Sync(0.001f);
    // For omega = 0.1 the raw value is 0.1 / 0.001 = 100, scaled by 0.1 to 10. The tolerance is a
    // thousandth of the expected value.
    EXPECT_NEAR(b.angularAcceleration.y, c.omega / 0.001f * c.factor, c.omega * c.factor);
    // A zero step leaves the last acceleration.
    const DVector3 before = b.angularAcceleration;
    // Dividing the change in spin by a step of 0 would give NaN or infinity, so the old value has
    // to stay.
    b.Sync(0);
    EXPECT_EQ(b.angularAcceleration, before);
  }
}

TEST_F(RigidFixture, NanPositionIsRepairedOnTheNextSyncAndReportedOnce) {
  PRigidBody a(&world), c(&world);
  for (PRigidBody* b : {&a, &c}) {
    b->SetMass(1, 1, 1, 1);
    // A pose away from the origin, so that a reset to identity can be told from no change.
    b->SetPosition(DVector3(5, 6, 7));
    b->SetRotation(DQuat(0, 1, 0, 0));
  }
  a.position = DVector3(NAN, 0, 0);  // what a Sync stored from a bad kit pose
  // The stored position is tested before the kit's pose is read. The kit still holds the good (5,
  // 6, 7), yet the result is the origin, because the repair resets the kit's matrix as well.
  a.Sync(0.001f);
  EXPECT_EQ(a.position, DVector3(0, 0, 0));
  const float* m = a.GetKitMatrix();
  // Elements 0, 5, 10 and 15 are the diagonal of the identity matrix.
  for (int i = 0; i < 16; i++)
    EXPECT_FLOAT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
  a.Sync(0.001f);
  EXPECT_EQ(a.position, DVector3(0, 0, 0));
  EXPECT_EQ(a.rotation, DQuat(1, 0, 0, 0));
  // Infinity is repaired just like NaN. The message is still counted once for both bodies, so the
  // record of having reported it is shared between them.
  c.position = DVector3(0, INFINITY, 0);
  c.Sync(0.001f);
  EXPECT_EQ(c.position, DVector3(0, 0, 0));
  EXPECT_EQ(Count("PRigidBody:Sync NaN in position - repairing (this error only reported once)"),
            1);
}

TEST_F(RigidFixture, ShapesKeepSizeAndOffset) {
  PRigidBody b(&world);
  // A null offset stands for no shift and no turn, as the next checks show.
  b.CreateBox(DVector3(1, 2, 3), nullptr);
  EXPECT_EQ(b.shape, PRigidBody::SHAPE_BOX);
  EXPECT_EQ(b.size, DVector3(1, 2, 3));
  EXPECT_EQ(b.shapeOffset, DVector3(0, 0, 0));
  EXPECT_EQ(b.shapeRotation, DQuat(1, 0, 0, 0));
  // The geom is needed only to hand its collision to the kit body, which keeps the shape
  // afterwards.
  EXPECT_EQ(b.geom, nullptr);
  EXPECT_EQ(b.GetKitBody()->GetCollision()->GetKind(), PkCollision::KIND_BOX);
  EXPECT_FALSE(b.GetKitBody()->GetAutoSleep());
  // Offset: a half turn about y and a lift of 0.5.
  const float off[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0.5f, 0, 1};
  b.CreateSphere(DVector3(0.5f, 0.5f, 0.5f), off);
  EXPECT_EQ(b.shape, PRigidBody::SHAPE_SPHERE);
  EXPECT_EQ(b.shapeOffset, DVector3(0, 0.5f, 0));
  // A half turn about y is the quaternion (0, 0, 1, 0) or its negative, so only the size of y is
  // checked.
  EXPECT_NEAR(std::fabs(b.shapeRotation.y), 1, 1e-6f);
  EXPECT_EQ(b.GetKitBody()->GetCollision()->GetKind(), PkCollision::KIND_SPHERE);
}

TEST_F(RigidFixture, HullUsesTheFirstGeobAndKeepsTheOldShapeOnFailure) {
  PRigidBody b(&world);
  const float tetra[12] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0};
  // The second argument is the number of geobs. More than one gives a warning, but the hull is
  // still made from the points passed in.
  EXPECT_TRUE(b.CreateConvexHull("rock", 3, 4, tetra, nullptr));
  EXPECT_EQ(Count("PRigidBody:CreateConvexHull(); model (rock) has more than 1 geob - only the "
                  "first used for convex hull"),
            1);
  EXPECT_EQ(b.size, DVector3(0, 0, 0));
  EXPECT_EQ(b.GetKitBody()->GetCollision()->GetKind(), PkCollision::KIND_HULL);
  const float flat[12] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
  // The flat points give no hull, yet the call returns true and the body keeps the hull it had. A
  // caller cannot tell failure from the return value; only the message shows it. Having no geobs
  // at all also returns true.
  EXPECT_TRUE(b.CreateConvexHull("plate", 1, 4, flat, nullptr));
  EXPECT_EQ(Count("PNewtonGeom:CreateConvexHull() failed to create geom"), 1);
  EXPECT_EQ(b.GetKitBody()->GetCollision()->GetKind(), PkCollision::KIND_HULL);
  EXPECT_TRUE(b.CreateConvexHull("none", 0, 0, nullptr, nullptr));
}

TEST_F(RigidFixture, BallJointHoldsTheBodyAtItsPivot) {
  PRigidBody parent(&world), child(&world);
  child.SetMass(1, 0.01f, 0.01f, 0.01f);
  child.restPosition = DVector3(0, 5, 0);
  DQuat turn;
  turn.FromAxisAngle(DVector3(0, 0, 1), 1.5707963f);
  child.restRotation = turn;
  // The pivot is given in the rest frame. Turned by restRotation and added to restPosition it
  // lands at (0, 6, 0), so the child hangs 1 m below it.
  child.jointPivot = DVector3(1, 0, 0);  // turned: (0, 1, 0) above the rest position
  child.SetPosition(child.restPosition);
  // jointParent is still null here, which ties the joint to the world.
  ASSERT_TRUE(child.CreateBallJoint());  // to the world
  ASSERT_NE(child.joint, nullptr);
  float widest = 0;
  for (int i = 0; i < 1500; i++) {
    child.ClearForces();
    child.AddForce(DVector3(3, -9.81f, 0));
    world.Update(0.001f);
    child.Sync(0.001f);
    // The largest x is recorded along the way because the body is still swinging when the loop
    // ends. The outermost point comes after about 1 s, well within the 1.5 s simulated.
    widest = std::fmax(widest, child.position.x);
  }
  EXPECT_NEAR(child.position.Distance(DVector3(0, 6, 0)), 1, 0.01f);
  // Pushed sideways it swings out to twice its resting angle, atan(3 / 9.81).
  EXPECT_NEAR(widest, std::sin(2 * std::atan(3 / 9.81f)), 0.03f);
  EXPECT_TRUE(child.DestroyJoint());
  EXPECT_EQ(child.joint, nullptr);
  parent.SetMass(1, 1, 1, 1);
  child.jointParent = &parent;
  EXPECT_TRUE(child.CreateBallJoint());
  EXPECT_TRUE(child.CreateBallJoint());  // the old joint goes first
  // Three joints were created in all: one was destroyed by hand and one was replaced, so a leak
  // would show up here as a higher count.
  EXPECT_EQ(world.GetKitWorld()->GetJointCount(), 1);
}

TEST_F(RigidFixture, BoxRestsOnTheTrackThroughThePublicSteps) {
  PRigidBody box(&world);
  box.SetMass(1000, 500, 500, 500);
  box.CreateBox(DVector3(2, 1, 4), nullptr);
  // The box is 1 m high, so its underside starts 1.5 m above the track and lands after about 0.55
  // s; the rest of the 3 s lets it settle.
  box.SetPosition(DVector3(0, 2, 0));
  // The static tree of the track: a flat 100 m square.
  PNewtonGeom g(&world);
  g.CreateTree();
  g.BeginTree();
  const float q[12] = {-50, 0, -50, -50, 0, 50, 50, 0, 50, 50, 0, -50};
  g.AddFace(4, q, 12, 0);
  g.EndTree(true);
  PNewtonBody track(&world, &g);
  g.Destroy();
  for (int i = 0; i < 3000; i++) {
    box.ClearForces();
    // The owner supplies gravity itself, as a force that has to be added again after each
    // ClearForces.
    box.AddForce(DVector3(0, -9.81f * box.mass, 0));
    world.Update(0.001f);
    box.Sync(0.001f);
  }
  // Half the box's height: it neither sinks into the track nor hovers above it.
  EXPECT_NEAR(box.position.y, 0.5f, 0.005f);
}

}  // namespace
