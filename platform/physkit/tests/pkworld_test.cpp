// The kit world over Bullet: resting, bouncing, friction, material pairs,
// joints, sleeping and the centre-of-mass frame, all stepped at 1 ms.
#include "platform/physkit/pkworld.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "platform/physkit/pkbody.h"
#include "platform/physkit/pkcollision.h"
#include "platform/physkit/pkcontactjoint.h"
#include "platform/physkit/pkjoint.h"

namespace {

constexpr float G = 9.81f;
constexpr float DT = 0.001f;

// The force is scaled by the mass read back from the body, so the acceleration is G for a body of
// whatever mass, also after a test changes the mass.
void Gravity(PkBody* b, float) {
  float m, ix, iy, iz;
  b->GetMassMatrix(m, ix, iy, iz);
  const float f[3] = {0, -m * G, 0};
  b->AddForce(f);
}

void Translation(float x, float y, float z, float m[16]) {
  // Indices 0, 5, 10 and 15 are the diagonal; the translation sits in 12 to 14, which is where Y
  // and the tests read it back.
  for (int i = 0; i < 16; i++)
    m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  m[12] = x;
  m[13] = y;
  m[14] = z;
}

// A 40 m square tree floor at height 0, tilted about z by angleRad.
PkCollision* Floor(float angleRad = 0, int attribute = 7) {
  // The caller owns the returned reference and has to release it once a body has been made from
  // it.
  PkCollision* t = PkCollision::CreateTree();
  t->BeginTree();
  const float c = std::cos(angleRad), s = std::sin(angleRad);
  // Maps a point of the flat floor to the tilted one. x is measured along the slope, so the floor
  // keeps its 40 m: x = 20 at 35 degrees gives a height of 11.5 m.
  auto p = [&](float x, float z, float* out) {
    out[0] = x * c;
    out[1] = x * s;
    out[2] = z;
  };
  float q[12];
  // The corners run so that the face's normal points up: the first edge along +z crossed with the
  // second along +x gives +y.
  p(-20, -20, q);
  p(-20, 20, q + 3);
  p(20, 20, q + 6);
  p(20, -20, q + 9);
  t->AddFace(4, q, 12, attribute);
  t->EndTree(true);
  return t;
}

struct WorldFixture : ::testing::Test {
  void SetUp() override {
    // Each test gets a new fixture, whose world goes with it; this matters because a second world
    // is refused while one is alive.
    world.reset(PkWorld::Create());
    ASSERT_NE(world, nullptr);
  }
  PkBody* AddFloor(float angleRad = 0) {
    PkCollision* t = Floor(angleRad);
    PkBody* b = world->CreateBody(t);
    t->Release();
    return b;
  }
  PkBody* AddDynamic(PkCollision* c, float mass, float x, float y, float z) {
    PkBody* b = world->CreateBody(c);
    // This gives back the reference the caller got from its Create call, so a shape passed in here
    // must not be released again.
    c->Release();
    // ForcesAreCollectedEveryStepAndGiveTheirAcceleration computes its expected spin from this
    // 0.2, so the two must change together.
    b->SetMassMatrix(mass, mass * 0.2f, mass * 0.2f, mass * 0.2f);
    b->SetForceAndTorqueCallback(Gravity);
    // No drag, so that the motion is the textbook one.
    const float none[3] = {0, 0, 0};
    b->SetLinearDamping(0);
    b->SetAngularDamping(none);
    float m[16];
    Translation(x, y, z, m);
    b->SetMatrix(m);
    return b;
  }
  void Run(float seconds) {
    // Adding a half rounds to the nearest step count, so a quotient just under a whole number
    // loses no step. The sleeping test relies on Run(0.1f) being exactly 100 steps.
    for (int i = 0; i < int(seconds / DT + 0.5f); i++)
      world->Update(DT);
  }
  static float Y(PkBody* b) {
    float m[16];
    b->GetMatrix(m);
    return m[13];
  }
  std::unique_ptr<PkWorld> world;
};

TEST(PkWorldSingle, SecondWorldIsRefusedUntilTheFirstIsGone) {
  std::unique_ptr<PkWorld> first(PkWorld::Create());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(PkWorld::Create(), nullptr);
  EXPECT_EQ(PkWorld::GetInstance(), first.get());
  first.reset();
  std::unique_ptr<PkWorld> again(PkWorld::Create());
  EXPECT_NE(again, nullptr);
}

// Documented margin: a resting convex body sits within 5 mm of its geometric
// height (the kit keeps contacts with a small penetration or gap).
constexpr float REST_MARGIN = 0.005f;

TEST_F(WorldFixture, BoxComesToRestOnTreeFloorAtHalfHeight) {
  AddFloor();
  PkBody* box = AddDynamic(PkCollision::CreateBox(1, 0.5f, 2, nullptr), 100, 0, 1, 0);
  // The 0.75 m drop takes about 0.4 s, which leaves over 2.5 s for settling.
  Run(3);
  EXPECT_NEAR(Y(box), 0.25f, REST_MARGIN);
  float v[3];
  box->GetVelocity(v);
  // The height alone could also match a box just passing through it, so the speed is checked too.
  EXPECT_LT(std::fabs(v[1]), 0.01f);
}

TEST_F(WorldFixture, SphereBouncesWithThePairsElasticity) {
  AddFloor();
  for (float e : {0.0f, 0.5f, 0.8f}) {
    SCOPED_TRACE(e);
    world->SetMaterialDefaultElasticity(0, 0, e);
    PkBody* ball = AddDynamic(PkCollision::CreateSphere(0.1f, 0.1f, 0.1f, nullptr), 1, 0, 1.1f, 0);
    // Falls 1 m onto the floor: the rebound peak is e^2 of the drop.
    float peak = 0;
    // Stays false until the first rise, so the fall does not count towards the peak. The loop ends
    // at the first drop after a rise; with elasticity 0 there may be no real rebound, and then the
    // step limit ends it.
    bool bounced = false;
    float last = Y(ball);
    for (int i = 0; i < 2500; i++) {
      world->Update(DT);
      const float y = Y(ball);
      if (y > last) bounced = true;
      if (bounced) peak = std::fmax(peak, y - 0.1f);
      if (bounced && y < last) break;
      last = y;
    }
    // The peak is measured from the radius, 0.1: elasticity 0.5 should give 0.25 m and 0.8 should
    // give 0.64 m.
    EXPECT_NEAR(peak, e * e * 1.0f, 0.03f);
    // The next ball starts in the same column, so this one has to be gone first.
    world->DestroyBody(ball);
  }
}

TEST_F(WorldFixture, BlockOnInclineSticksOrSlidesByFriction) {
  struct Case {
    float angleDeg, staticCoef, kineticCoef;
    // A block slides when the tangent of the angle exceeds the static coefficient: tan 20 = 0.36
    // holds against 0.6 but not against 0.3, and tan 35 = 0.70 beats 0.6.
    bool slides;
  } cases[] = {{20, 0.6f, 0.2f, false}, {35, 0.6f, 0.4f, true}, {20, 0.3f, 0.2f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angleDeg);
    // The old world must be destroyed before Create runs. A plain reset(Create()) would call
    // Create first, while the old world still lives, and get null.
    std::unique_ptr<PkWorld>().swap(world);
    world.reset(PkWorld::Create());
    world->SetMaterialDefaultFriction(0, 0, c.staticCoef, c.kineticCoef);
    world->SetMaterialDefaultElasticity(0, 0, 0);
    const float a = c.angleDeg * 3.14159265f / 180;
    AddFloor(a);
    PkBody* block = world->CreateBody(PkCollision::CreateBox(0.5f, 0.5f, 0.5f, nullptr));
    block->GetCollision()->Release();
    block->SetMassMatrix(10, 0.4f, 0.4f, 0.4f);
    block->SetForceAndTorqueCallback(Gravity);
    // A sleeping block would stand still and could pass for one held by friction.
    block->SetAutoSleep(false);
    block->SetLinearDamping(0);
    // Resting on the slope, its faces along it.
    float m[16] = {std::cos(a), std::sin(a), 0, 0, -std::sin(a),         std::cos(a),         0, 0,
                   0,           0,           1, 0, -0.25f * std::sin(a), 0.25f * std::cos(a), 0, 1};
    // The origin lies 0.25 m, half an edge, from the floor along its normal (-sin a, cos a), so
    // the block starts touching the slope and does not drop onto it.
    block->SetMatrix(m);
    // The first half second lets the contact settle; only the movement in the second half is
    // measured.
    Run(0.5f);
    float p0[16];
    block->GetMatrix(p0);
    Run(0.5f);
    float p1[16];
    block->GetMatrix(p1);
    const float moved = std::hypot(p1[12] - p0[12], p1[13] - p0[13]);
    if (c.slides) {
      // Sliding under kinetic friction: s = a t^2 / 2 grows past 5 cm.
      EXPECT_GT(moved, 0.05f);
      // Gravity along the slope less kinetic friction: 9.81 * (0.574 - 0.4 * 0.819) = 2.41 m/s^2
      // for the 35 degree case. The speed is compared after both runs, 1 s in all, hence the
      // factor 1.0.
      const float acc = G * (std::sin(a) - c.kineticCoef * std::cos(a));
      float v[3];
      block->GetVelocity(v);
      EXPECT_NEAR(std::hypot(v[0], v[1]), acc * 1.0f, acc * 0.15f);
    } else {
      EXPECT_LT(moved, 0.002f);
    }
  }
}

TEST_F(WorldFixture, CollidableZeroLetsBodiesPassThrough) {
  AddFloor();
  const int ghost = world->CreateMaterialGroup();
  ASSERT_GT(ghost, 0);
  world->SetMaterialDefaultCollidable(ghost, 0, 0);
  PkBody* falls = AddDynamic(PkCollision::CreateBox(0.5f, 0.5f, 0.5f, nullptr), 1, 0, 1, 0);
  falls->SetMaterialGroup(ghost);
  // The control: a body left in group 0 must still be stopped by the same floor.
  PkBody* rests = AddDynamic(PkCollision::CreateBox(0.5f, 0.5f, 0.5f, nullptr), 1, 3, 1, 0);
  Run(2);
  EXPECT_LT(Y(falls), -2.0f);
  EXPECT_NEAR(Y(rests), 0.25f, REST_MARGIN);
}

// Ids go into a set, so a contact that persists counts once however many steps it lasts. The
// attribute starts at -1, which differs from the floor's 7, so a match shows that a contact was
// seen.
struct Recorder {
  int joints = 0;
  std::set<uint64_t> ids;
  int attribute = -1;
  float normalSpeed = 0;
};

void Record(PkContactJoint& j, float, void* user) {
  Recorder* r = static_cast<Recorder*>(user);
  r->joints++;
  for (int i = 0; i < j.GetContactCount(); i++) {
    PkContact c = j.GetContact(i);
    r->ids.insert(c.GetId());
    r->attribute = c.GetFaceAttribute();
    r->normalSpeed = std::fmax(r->normalSpeed, c.GetNormalSpeed());
  }
}

TEST_F(WorldFixture, ContactProcessSeesStableContactsAndFaceAttribute) {
  Recorder rec;
  world->SetMaterialCallbacks(0, 0, &rec, nullptr, Record);
  AddFloor();
  AddDynamic(PkCollision::CreateBox(0.5f, 0.5f, 0.5f, nullptr), 1, 0, 0.35f, 0);
  Run(1);
  // The 0.1 m drop takes about 0.14 s, so some 850 of the 1000 steps can have contact.
  EXPECT_GT(rec.joints, 500);
  // A box resting flat keeps its four corner contacts from step to step.
  EXPECT_GE(rec.ids.size(), 4u);
  // If ids changed at each step, four corners would give thousands; the room above 4 allows for
  // contacts replaced during the landing.
  EXPECT_LE(rec.ids.size(), 12u);
  EXPECT_EQ(rec.attribute, 7);
  EXPECT_GT(rec.normalSpeed, 0.5f);  // the landing, about sqrt(2 g 0.1)
}

TEST_F(WorldFixture, ZeroStepRunsContactsWithoutMoving) {
  Recorder rec;
  world->SetMaterialCallbacks(0, 0, &rec, nullptr, Record);
  AddFloor();
  // The box starts 1 mm inside the floor, so there is a contact to process without any motion.
  PkBody* box = AddDynamic(PkCollision::CreateBox(0.5f, 0.5f, 0.5f, nullptr), 1, 0, 0.249f, 0);
  world->Update(0);
  EXPECT_EQ(rec.joints, 1);
  EXPECT_FLOAT_EQ(Y(box), 0.249f);
  // Negative and NaN steps must not even process contacts: the count stays at 1.
  world->Update(-1);
  world->Update(NAN);
  EXPECT_EQ(rec.joints, 1);
}

// A zero result turns the pair down, so the box falls through the floor.
int Reject(void*, PkBody*, PkBody*) {
  return 0;
}

TEST_F(WorldFixture, OverlapCallbackCanTurnAPairDown) {
  world->SetMaterialCallbacks(0, 0, nullptr, Reject, nullptr);
  AddFloor();
  PkBody* box = AddDynamic(PkCollision::CreateBox(0.5f, 0.5f, 0.5f, nullptr), 1, 0, 1, 0);
  Run(1);
  EXPECT_LT(Y(box), -2.0f);
}

TEST_F(WorldFixture, BallJointPendulumSwingsWithItsPeriod) {
  // A small heavy bob 1 m below a pivot on the world, released at 0.1 rad.
  const float L = 1, theta = 0.1f;
  PkBody* bob = AddDynamic(PkCollision::CreateSphere(0.05f, 0.05f, 0.05f, nullptr), 1,
                           L * std::sin(theta), 2 - L * std::cos(theta), 0);
  // The fixture's inertia of 0.2 would lengthen the period by almost 10 percent; this small one
  // keeps the bob close to a point mass.
  bob->SetMassMatrix(1, 0.001f, 0.001f, 0.001f);
  bob->SetLinearDamping(0);
  const float noDamping[3] = {0, 0, 0};
  bob->SetAngularDamping(noDamping);
  const float pivot[3] = {0, 2, 0};
  PkJoint* j = world->CreateBallJoint(pivot, bob, nullptr);
  ASSERT_NE(j, nullptr);
  const float pin[3] = {0, 1, 0};
  j->SetConeLimits(pin, 0, 0.1f);
  // Times of the x crossings from + to -: one per period.
  std::vector<float> crossings;
  float lastX = L * std::sin(theta);
  // Seven seconds hold about three and a half periods of 2 s, enough for the three crossings
  // needed below.
  for (int i = 0; i < 7000; i++) {
    world->Update(DT);
    float m[16];
    bob->GetMatrix(m);
    if (lastX > 0 && m[12] <= 0) crossings.push_back(float(i) * DT);
    lastX = m[12];
  }
  ASSERT_GE(crossings.size(), 3u);
  // n crossings span n - 1 periods; averaging over them reduces the error of timing each crossing
  // to a whole step.
  const float period = (crossings.back() - crossings.front()) / float(crossings.size() - 1);
  const float I = 1 * L * L + 0.001f;
  // The period of a rigid pendulum with its inertia about the pivot, times the first correction
  // for amplitude, 1.000625 at 0.1 rad: about 2.008 s.
  const float expected = 2 * 3.14159265f * std::sqrt(I / (1 * G * L)) * (1 + theta * theta / 16);
  EXPECT_NEAR(period, expected, expected * 0.01f);
  float m[16];
  bob->GetMatrix(m);
  EXPECT_NEAR(std::hypot(m[12], m[13] - 2, m[14]), L, 0.005f);
}

TEST_F(WorldFixture, DestroyingAJointedBodyBreaksTheJointSafely) {
  PkBody* a = AddDynamic(PkCollision::CreateBox(0.2f, 0.2f, 0.2f, nullptr), 1, 0, 5, 0);
  PkBody* b = AddDynamic(PkCollision::CreateBox(0.2f, 0.2f, 0.2f, nullptr), 1, 0, 4, 0);
  const float pivot[3] = {0, 4.5f, 0};
  PkJoint* j = world->CreateBallJoint(pivot, b, a);
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(world->CreateBallJoint(pivot, b, b), nullptr);
  world->DestroyBody(a);
  // The joint object outlives the body: it can still be queried, the world steps with it, and it
  // is destroyed separately below.
  EXPECT_TRUE(j->IsBroken());
  Run(0.1f);
  world->DestroyJoint(j);
  EXPECT_EQ(world->GetJointCount(), 0);
}

TEST_F(WorldFixture, FrozenBodyStaysUntilItsForceChanges) {
  AddFloor();
  PkBody* box = AddDynamic(PkCollision::CreateBox(0.5f, 0.5f, 0.5f, nullptr), 1, 0, 3, 0);
  box->SetFreezeState(1);
  Run(0.5f);
  EXPECT_FLOAT_EQ(Y(box), 3);
  EXPECT_EQ(box->GetFreezeState(), 1);
  // A different force from the callback wakes it.
  box->SetForceAndTorqueCallback([](PkBody* b, float) {
    // The body weighs 1 kg, so this is twenty times the earlier force.
    const float f[3] = {0, -20 * G, 0};
    b->AddForce(f);
  });
  Run(0.1f);
  EXPECT_EQ(box->GetFreezeState(), 0);
  EXPECT_LT(Y(box), 3);
}

TEST_F(WorldFixture, RestingBodyFallsAsleepOnlyWithAutoSleep) {
  AddFloor();
  PkBody* sleeper = AddDynamic(PkCollision::CreateBox(0.5f, 0.5f, 0.5f, nullptr), 1, 0, 0.26f, 0);
  PkBody* awake = AddDynamic(PkCollision::CreateBox(0.5f, 0.5f, 0.5f, nullptr), 1, 3, 0.26f, 0);
  awake->SetAutoSleep(false);
  Run(4);
  EXPECT_EQ(sleeper->GetFreezeState(), 1);
  EXPECT_EQ(awake->GetFreezeState(), 0);
  // Only the awake body's contacts are processed from now on.
  Recorder rec;
  world->SetMaterialCallbacks(0, 0, &rec, nullptr, Record);
  Run(0.1f);
  // One call per step, from the awake box alone; the sleeper's contact would make it 200.
  EXPECT_EQ(rec.joints, 100);
}

TEST_F(WorldFixture, MatrixIsTheBodyOriginWithCentreOfMassOffset) {
  PkBody* b = AddDynamic(PkCollision::CreateBox(1, 1, 1, nullptr), 2, 1, 2, 3);
  b->SetForceAndTorqueCallback(nullptr);
  const float com[3] = {0.5f, 0, 0};
  b->SetCentreOfMass(com);
  float m[16];
  b->GetMatrix(m);
  EXPECT_FLOAT_EQ(m[12], 1);
  EXPECT_FLOAT_EQ(m[13], 2);
  // Spinning about y turns the origin about the centre of mass (1.5, 2, 3).
  const float w[3] = {0, 3.14159265f, 0};
  // Half a turn in the 1 s run carries the origin from 0.5 m on one side of the centre to 0.5 m on
  // the other, from x = 1 to x = 2.
  b->SetOmega(w);
  b->SetAngularDamping(std::array<float, 3>{0, 0, 0}.data());
  Run(1);
  b->GetMatrix(m);
  EXPECT_NEAR(m[12], 2, 0.01f);
  EXPECT_NEAR(m[14], 3, 0.01f);
}

TEST_F(WorldFixture, ForcesAreCollectedEveryStepAndGiveTheirAcceleration) {
  PkBody* b = AddDynamic(PkCollision::CreateNull(), 4, 0, 0, 0);
  b->SetLinearDamping(0);
  b->SetForceAndTorqueCallback([](PkBody* body, float) {
    const float f[3] = {8, 0, 0};
    const float t[3] = {0, 0, 0.2f};
    body->AddForce(f);
    body->AddTorque(t);
  });
  Run(1);
  float v[3], w[3];
  b->GetVelocity(v);
  b->GetOmega(w);
  EXPECT_NEAR(v[0], 2, 0.01f);  // 8 N on 4 kg for 1 s
  EXPECT_NEAR(w[2], 0.2f / (4 * 0.2f), 0.01f);
}

TEST_F(WorldFixture, LeavingTheWorldBoxFreezesTheBody) {
  const float lo[3] = {-10, -10, -10}, hi[3] = {10, 10, 10};
  world->SetWorldSize(lo, hi);
  PkBody* b = AddDynamic(PkCollision::CreateNull(), 1, 0, 0, 0);
  Run(2);
  // The 10 m fall takes about 1.4 s and ends near 14 m/s, or 14 mm a step, so the overshoot fits
  // the tolerance.
  EXPECT_NEAR(Y(b), -10, 0.1f);
  EXPECT_EQ(b->GetFreezeState(), 1);
  const float before = Y(b);
  Run(0.5f);
  EXPECT_FLOAT_EQ(Y(b), before);
}

TEST_F(WorldFixture, StaticBodiesIgnoreVelocityAndTreesStayStatic) {
  PkBody* floor = AddFloor();
  EXPECT_TRUE(floor->IsStatic());
  floor->SetMassMatrix(10, 1, 1, 1);
  EXPECT_TRUE(floor->IsStatic());
  const float up[3] = {0, 1, 0};
  floor->SetVelocity(up);
  Run(0.1f);
  EXPECT_FLOAT_EQ(Y(floor), 0);
}

TEST_F(WorldFixture, MaterialGroupsAreLimitedAndCheckedByPairSetters) {
  // Group 5 does not exist yet, so the setter refuses the pair.
  EXPECT_FALSE(world->SetMaterialDefaultElasticity(0, 5, 0.3f));
  for (int i = 1; i < PkWorld::MAX_MATERIAL_GROUPS; i++)
    ASSERT_EQ(world->CreateMaterialGroup(), i);
  EXPECT_EQ(world->CreateMaterialGroup(), -1);
  EXPECT_TRUE(world->SetMaterialDefaultFriction(3, 200, 0.7f, 0.6f));
  // Read with the groups swapped, since a pair has no order; the next check reads a pair that was
  // not set and gets the default.
  EXPECT_FLOAT_EQ(world->GetMaterialPair(200, 3)->staticFriction, 0.7f);
  EXPECT_FLOAT_EQ(world->GetMaterialPair(4, 5)->elasticity, 0.4f);
}

}  // namespace
