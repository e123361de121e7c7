// The world steps with our own copies of some of the kit's steps (the solve of islands without
// contacts or joints, the motion prediction, the integration, the bounds update); it must step
// exactly as with the kit's own code: a busy world is run both ways and every body's state (pose,
// velocities, the interpolation state, the world inverse inertia, the broadphase bounds, the
// update count) is compared bit for bit at every step.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/physkit/pkbody.h"
#include "platform/physkit/pkcollision.h"
#include "platform/physkit/pkjoint.h"
#include "platform/physkit/pkworld.h"

namespace {

constexpr float DT = 0.001f;
constexpr int STEPS = 3000;

// What a body's force callback gives: gravity or none, and a torque that turns with time.
struct Drive {
  bool gravity = true;
  float torque = 0;
  float phase = 0;
};

int g_step = 0;

void Push(PkBody* b, float) {
  const Drive* d = static_cast<const Drive*>(b->GetUserData());
  float m, ix, iy, iz;
  b->GetMassMatrix(m, ix, iy, iz);
  if (d->gravity) {
    const float f[3] = {0, -9.81f * m, 0};
    b->AddForce(f);
  }
  const float s = float(g_step) * 0.01f + d->phase;
  const float t[3] = {d->torque * std::sin(s), d->torque * std::cos(1.3f * s),
                      d->torque * std::sin(0.7f * s - 1)};
  b->AddTorque(t);
}

void Place(PkBody* b, float x, float y, float z, float yaw, float tilt) {
  const float cy = std::cos(yaw), sy = std::sin(yaw), ct = std::cos(tilt), st = std::sin(tilt);
  // A yaw about y, then a tilt about the body's x.
  const float m[16] = {cy, 0, -sy, 0, sy * st, ct, cy * st, 0, sy * ct, -st, cy * ct, 0,
                       x,  y, z,   1};
  b->SetMatrix(m);
}

// A bumpy 40 m tree floor of 8 x 8 quads around the origin.
PkCollision* BumpyFloor() {
  PkCollision* t = PkCollision::CreateTree();
  t->BeginTree();
  auto h = [](int i, int j) { return 0.2f * std::sin(0.9f * float(i)) * std::cos(0.7f * float(j)); };
  for (int i = 0; i < 8; i++) {
    for (int j = 0; j < 8; j++) {
      const float x0 = float(i) * 5 - 20, z0 = float(j) * 5 - 20;
      const float q[12] = {x0,     h(i, j),         z0,     x0,     h(i, j + 1),     z0 + 5,
                           x0 + 5, h(i + 1, j + 1), z0 + 5, x0 + 5, h(i + 1, j),     z0};
      t->AddFace(4, q, 12, 1);
    }
  }
  t->EndTree(true);
  return t;
}

struct Scene {
  std::vector<std::unique_ptr<Drive>> drives;  // outlive the world
  std::unique_ptr<PkWorld> world;
  std::vector<PkBody*> bodies;

  PkBody* Add(PkCollision* c, float mass, const float inertia[3], Drive d) {
    PkBody* b = world->CreateBody(c);
    c->Release();
    b->SetMassMatrix(mass, inertia[0], inertia[1], inertia[2]);
    drives.push_back(std::make_unique<Drive>(d));
    b->SetUserData(drives.back().get());
    b->SetForceAndTorqueCallback(Push);
    bodies.push_back(b);
    return b;
  }

  enum Kind { BUSY, APART, ODD };

  // The busy scene; or (apart) boxes each alone on the floor, some of them thrown up again and
  // again, so that every island has at most one manifold and the manifolds come and go; or
  // (odd) free spinners in the air whose gyroscopic term meets zeros and extremes.
  Scene(bool kitSolve, Kind kind) : world(PkWorld::Create()) {
    world->SetKitSolve(kitSolve);
    PkCollision* floor = BumpyFloor();
    world->CreateBody(floor);
    floor->Release();
    const float boxInertia[3] = {0.3f, 0.5f, 0.4f};
    if (kind == ODD) {
      AddOddSpinners();
      return;
    }
    if (kind == APART) {
      for (int i = 0; i < 30; i++) {
        PkBody* b = Add(PkCollision::CreateBox(0.5f, 0.4f, 0.45f, nullptr), 1, boxInertia,
                        {true, i % 4 == 0 ? 0.2f : 0.0f, float(i)});
        Place(b, float(i % 6) * 3 - 8, 0.3f + 0.1f * float(i % 7), float(i / 6) * 3 - 8,
              0.3f * float(i), 0.05f * float(i % 3));
        if (i % 3 == 1) throwers.push_back(b);
      }
      return;
    }
    // A 12 x 12 grid on the floor, neighbours close enough to touch once they tip, dropped from
    // different heights so that they land one after another; some start spinning.
    for (int i = 0; i < 144; i++) {
      const float x = float(i % 12) * 0.55f - 3, z = float(i / 12) * 0.55f - 3;
      PkCollision* c = i % 7 == 3 ? PkCollision::CreateSphere(0.22f, 0.22f, 0.22f, nullptr)
                                  : PkCollision::CreateBox(0.5f, 0.4f, 0.45f, nullptr);
      PkBody* b = Add(c, 1 + 0.1f * float(i % 5), boxInertia,
                      {true, i % 3 == 0 ? 0.2f : 0.0f, float(i)});
      Place(b, x, 0.5f + 0.05f * float(i % 11), z, 0.3f * float(i), 0.05f * float(i % 4));
      const float w[3] = {0.5f * float(i % 3), 1, -0.3f * float(i % 2)};
      b->SetOmega(w);
    }
    // A stack of two boxes beside the grid.
    for (int k = 0; k < 2; k++) {
      PkBody* b = Add(PkCollision::CreateBox(0.6f, 0.6f, 0.6f, nullptr), 2, boxInertia, {});
      Place(b, 8, 0.35f + 0.62f * float(k), 8, 0.1f * float(k), 0);
    }
    // Two boxes without gravity flying into each other in the air.
    for (int k = 0; k < 2; k++) {
      PkBody* b = Add(PkCollision::CreateBox(0.5f, 0.5f, 0.5f, nullptr), 1, boxInertia,
                      {false, 0.1f, float(k)});
      Place(b, k ? 10.6f : 9.4f, 6, -8, 0.2f, 0.1f * float(k));
      const float v[3] = {k ? -1.0f : 1.0f, 0.05f, 0};
      b->SetVelocity(v);
    }
    // Free spinners high above the floor, never touching anything: the gyroscopic term and the
    // turning torque act alone. Half of them without damping.
    const float spinInertia[3] = {1, 2.5f, 4};
    for (int k = 0; k < 16; k++) {
      PkBody* b = Add(PkCollision::CreateBox(0.4f, 0.8f, 1.2f, nullptr), 3, spinInertia,
                      {false, 0.5f, float(k)});
      Place(b, float(k % 4) * 4 - 6, 40 + float(k / 4) * 4, 20, 0.4f * float(k), 0.2f);
      const float w[3] = {3, 5 - float(k % 3), 1 + 0.1f * float(k)};
      b->SetOmega(w);
      const float v[3] = {0.1f * float(k), -0.2f, 0.05f};
      b->SetVelocity(v);
      // The kit's other gyroscopic forms, which the world's bodies do not use, on three of them.
      const int forms[3] = {BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT,
                            BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD,
                            BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD |
                                BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY};
      if (k < 3) b->GetKitBody()->setFlags(forms[k]);
      if (k % 2) {
        const float none[3] = {0, 0, 0};
        b->SetLinearDamping(0);
        b->SetAngularDamping(none);
      }
    }
    // Bodies falling from high up: free for a while, then on the floor. The highest one sweeps
    // for continuous collision for a while (see Step).
    for (int k = 0; k < 6; k++) {
      PkBody* b = Add(PkCollision::CreateBox(0.5f, 0.5f, 0.5f, nullptr), 1, boxInertia,
                      {true, 0.1f, float(k)});
      Place(b, -10 + 2 * float(k), 3 + 2 * float(k), -10, 0.5f * float(k), 0.3f);
      if (k == 5) sweeper = b;
    }
    // Boxes thrown along the floor: they slide, tip and roll to a stop.
    for (int k = 0; k < 4; k++) {
      PkBody* b = Add(PkCollision::CreateBox(0.6f, 0.3f, 0.4f, nullptr), 1.5f, boxInertia,
                      {true, 0, float(k)});
      Place(b, -15 + 2 * float(k), 0.4f, 5, 0.4f * float(k), 0);
      const float v[3] = {4 - float(k), 0, 1.5f * float(k) - 2};
      b->SetVelocity(v);
    }
    // A pendulum on the world and a two-link chain with a cone limit.
    const float ball[3] = {0.05f, 0.05f, 0.05f};
    PkBody* bob = Add(PkCollision::CreateSphere(0.1f, 0.1f, 0.1f, nullptr), 1, ball, {});
    Place(bob, -14.5f, 9, 12, 0, 0);
    const float top[3] = {-15, 10, 12};
    world->CreateBallJoint(top, bob, nullptr);
    PkBody* a = Add(PkCollision::CreateBox(0.2f, 1, 0.2f, nullptr), 1, boxInertia, {});
    Place(a, 14, 9.5f, 12, 0, 0);
    PkBody* c = Add(PkCollision::CreateBox(0.2f, 1, 0.2f, nullptr), 1, boxInertia, {});
    Place(c, 14.3f, 8.5f, 12, 0, 0.3f);
    const float hang[3] = {14, 10, 12}, knee[3] = {14, 9, 12}, pin[3] = {0, -1, 0};
    world->CreateBallJoint(hang, a, nullptr);
    world->CreateBallJoint(knee, c, a)->SetConeLimits(pin, 0.4f, 0.2f);
    // A frozen body, and one that leaves the world box and is frozen there.
    PkBody* frozen = Add(PkCollision::CreateBox(0.5f, 0.5f, 0.5f, nullptr), 1, boxInertia, {});
    Place(frozen, 0, 15, -15, 0, 0);
    frozen->SetFreezeState(1);
    PkBody* away = Add(PkCollision::CreateBox(0.5f, 0.5f, 0.5f, nullptr), 1, boxInertia,
                       {false, 0, 0});
    Place(away, 90, 20, 0, 0, 0);
    const float fast[3] = {150, 0, 0};
    away->SetVelocity(fast);
  }

  // Spinners without gravity or damping, far apart in the air: a zero inertia axis, zero and
  // negative zero omega components, a pose turned half round (the quaternion's other branch),
  // an exact identity pose, tiny and large spins; one with torque.
  void AddOddSpinners() {
    struct Odd {
      float inertia[3], omega[3], yaw, tilt, torque;
    };
    const float nz = -0.0f;
    const Odd odd[] = {
        {{0, 2, 3}, {1, 2, 3}, 0.3f, 0.2f, 0},
        {{1, 0, 0}, {0.5f, -1, 2}, 1.1f, 0.4f, 0},
        {{1, 2.5f, 4}, {nz, 2, nz}, 0, 0, 0},
        {{1, 2.5f, 4}, {nz, nz, nz}, 0, 0, 0},
        {{1, 2.5f, 4}, {0, 0, 0}, 0.7f, 0.1f, 0},
        {{1, 2.5f, 4}, {nz, 1, 0}, 0.7f, 0.1f, 0.3f},
        {{1, 2.5f, 4}, {2, -3, 1}, 3.14159265f, 0, 0},
        {{1, 2.5f, 4}, {0.3f, 0.2f, -4}, 3.14159265f, 3.0f, 0},
        {{1, 2.5f, 4}, {1e-30f, -2e-38f, 3e-39f}, 0.2f, 0.3f, 0},
        {{3e4f, 1e-3f, 7}, {4e3f, -2e3f, 9e2f}, 0.5f, 1, 0},
        {{1, 1, 1}, {5, -5, 5}, 2, 1, 0},
    };
    const float none[3] = {0, 0, 0};
    for (size_t k = 0; k < sizeof(odd) / sizeof(odd[0]); k++) {
      PkBody* b = Add(PkCollision::CreateBox(0.4f, 0.8f, 1.2f, nullptr), 3, odd[k].inertia,
                      {false, odd[k].torque, float(k)});
      Place(b, float(k % 4) * 5 - 8, 40 + float(k / 4) * 5, -20, odd[k].yaw, odd[k].tilt);
      b->SetOmega(odd[k].omega);
      b->SetLinearDamping(0);
      b->SetAngularDamping(none);
    }
  }

  // One step. The sweeper has a motion threshold for continuous collision in the middle third,
  // where it is thrown at the floor: the kit's own code handles such a body (its shape, a
  // compound, is not convex, so the kit sweeps nothing for it).
  void Step() {
    // A thrower leaves the floor's bounds for a while every 0.4 s, one after another.
    for (size_t k = 0; k < throwers.size(); k++) {
      if (g_step % 400 == int(k) * 37 % 400) {
        const float up[3] = {0.3f, 4 + 0.2f * float(k), 0};
        throwers[k]->SetVelocity(up);
      }
    }
    if (!sweeper) {
      world->Update(DT);
      return;
    }
    btRigidBody* rb = sweeper->GetKitBody();
    rb->setCcdMotionThreshold(g_step >= STEPS / 3 && g_step < 2 * STEPS / 3 ? 0.001f : 0.0f);
    rb->setCcdSweptSphereRadius(0.3f);
    if (g_step == STEPS / 3) {
      const float down[3] = {0, -60, 0};
      sweeper->SetVelocity(down);
    }
    world->Update(DT);
  }

  void Record(std::vector<uint32_t>& out) const {
    for (PkBody* b : bodies) {
      const btRigidBody* rb = b->GetKitBody();
      float s[STATE];
      b->GetMatrix(s);
      b->GetVelocity(s + 16);
      b->GetOmega(s + 19);
      const btTransform& t = rb->getInterpolationWorldTransform();
      for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
          s[22 + r * 3 + c] = t.getBasis()[r][c];
          s[34 + r * 3 + c] = rb->getInvInertiaTensorWorld()[r][c];
        }
        s[31 + r] = t.getOrigin()[r];
        s[43 + r] = rb->getInterpolationLinearVelocity()[r];
        s[46 + r] = rb->getInterpolationAngularVelocity()[r];
        s[49 + r] = rb->getBroadphaseHandle()->m_aabbMin[r];
        s[52 + r] = rb->getBroadphaseHandle()->m_aabbMax[r];
      }
      s[55] = rb->getHitFraction();
      for (int i = 0; i < STATE; i++) {
        uint32_t u;
        std::memcpy(&u, &s[i], 4);
        out.push_back(u);
      }
      out.push_back(uint32_t(rb->getUpdateRevisionInternal()));
    }
  }

  static constexpr int STATE = 56;  // floats per body; the update count follows
  PkBody* sweeper = nullptr;
  std::vector<PkBody*> throwers;
};

// How many bodies have contact points, and how many manifolds the dispatcher holds.
struct Census {
  int touching = 0, manifolds = 0;
};

Census Count(PkWorld* w) {
  Census c;
  btDispatcher* d = w->GetDynamicsWorld()->getDispatcher();
  c.manifolds = d->getNumManifolds();
  for (int i = 0; i < c.manifolds; i++)
    c.touching += d->getManifoldByIndexInternal(i)->getNumContacts() > 0 ? 1 : 0;
  return c;
}

// A recorded word as a hex float, or as the count it is.
std::string Word(size_t index, uint32_t u) {
  if (index == size_t(Scene::STATE)) return std::to_string(u);
  float f;
  std::memcpy(&f, &u, 4);
  std::ostringstream s;
  s << std::hexfloat << f;
  return s.str();
}

// The island of a manifold as the kit sorts them.
int IslandOf(const btPersistentManifold* m) {
  const int tag = m->getBody0()->getIslandTag();
  return tag >= 0 ? tag : m->getBody1()->getIslandTag();
}

// Steps the scene with the kit's own code and with ours, recording every body's state after
// every step; watch(world) sees our world after each step.
template <class Watch>
void RunBothWays(Scene::Kind kind, std::vector<uint32_t>& kit, std::vector<uint32_t>& ours,
                 Watch watch) {
  for (int pass = 0; pass < 2; pass++) {
    Scene scene(pass == 0, kind);
    ASSERT_EQ(scene.world->GetKitSolve(), pass == 0);
    std::vector<uint32_t>& trace = pass == 0 ? kit : ours;
    trace.reserve(size_t(STEPS) * scene.bodies.size() * (Scene::STATE + 1));
    for (g_step = 0; g_step < STEPS; g_step++) {
      scene.Step();
      scene.Record(trace);
      if (pass == 1) watch(scene);
    }
  }
  g_step = 0;
}

void ExpectSameBits(const std::vector<uint32_t>& kit, const std::vector<uint32_t>& ours) {
  // What each recorded word of a body is.
  auto name = [](size_t i) -> std::string {
    const char* pose[22] = {"m0", "m1", "m2",  "m3", "m4", "m5", "m6", "m7", "m8", "m9", "m10",
                            "m11", "x", "y", "z", "m15", "vx", "vy", "vz", "wx", "wy", "wz"};
    if (i < 22) return pose[i];
    if (i < 31) return "interpolation basis " + std::to_string(i - 22);
    if (i < 34) return "interpolation origin " + std::to_string(i - 31);
    if (i < 43) return "world inverse inertia " + std::to_string(i - 34);
    if (i < 46) return "interpolation velocity " + std::to_string(i - 43);
    if (i < 49) return "interpolation omega " + std::to_string(i - 46);
    if (i < 52) return "bounds min " + std::to_string(i - 49);
    if (i < 55) return "bounds max " + std::to_string(i - 52);
    return i == 55 ? "hit fraction" : "update count";
  };
  constexpr size_t WORDS = Scene::STATE + 1;
  ASSERT_EQ(kit.size(), ours.size());
  const size_t perStep = kit.size() / STEPS;
  for (size_t i = 0; i < kit.size(); i++) {
    if (kit[i] != ours[i]) {
      FAIL() << "step " << i / perStep << ", body " << (i % perStep) / WORDS << ", "
             << name(i % WORDS) << ": kit " << Word(i % WORDS, kit[i]) << ", ours "
             << Word(i % WORDS, ours[i]);
    }
  }
}

TEST(PkSolve, TheWorldStepsExactlyAsWithTheKitsOwnCode) {
  std::vector<uint32_t> kit, ours;
  Census most, fewest{1 << 30, 0};
  int asleep = 0;
  RunBothWays(Scene::BUSY, kit, ours, [&](Scene& scene) {
    const Census c = Count(scene.world.get());
    most.touching = std::max(most.touching, c.touching);
    most.manifolds = std::max(most.manifolds, c.manifolds);
    if (g_step > 100) fewest.touching = std::min(fewest.touching, c.touching);
    if (g_step == STEPS - 1) {
      for (PkBody* b : scene.bodies)
        asleep += b->GetFreezeState();
    }
  });
  // The scene does what it is for: many contacts, more manifolds than the kit's solver batch,
  // bodies falling asleep, and (the spinners) islands without any contact all the time.
  EXPECT_GT(fewest.touching, 50) << fewest.touching;
  EXPECT_GT(most.manifolds, 200) << most.manifolds;
  EXPECT_GT(asleep, 2) << asleep;
  ExpectSameBits(kit, ours);
}

// Islands of one manifold each: the manifolds need sorting by island, and there is one order.
TEST(PkSolve, IslandsOfOneManifoldEachStepExactlyAsWithTheKitsOwnCode) {
  std::vector<uint32_t> kit, ours;
  int unsorted = 0, touching = 0;
  RunBothWays(Scene::APART, kit, ours, [&](Scene& scene) {
    btDispatcher* d = scene.world->GetDynamicsWorld()->getDispatcher();
    std::vector<int> ids;
    for (int i = 0; i < d->getNumManifolds(); i++) {
      ids.push_back(IslandOf(d->getManifoldByIndexInternal(i)));
      touching += d->getManifoldByIndexInternal(i)->getNumContacts() > 0 ? 1 : 0;
    }
    std::vector<int> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    const bool distinct = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    unsorted += distinct && sorted != ids ? 1 : 0;
  });
  // The manifolds are out of island order in most steps, and the boxes touch the floor.
  EXPECT_GT(unsorted, STEPS / 2) << unsorted;
  EXPECT_GT(touching, STEPS * 10) << touching;
  ExpectSameBits(kit, ours);
}

// The gyroscopic term of a free body meets zeros, signed zeros, a zero inertia axis, both ways
// of taking the pose's quaternion and tiny and large values.
TEST(PkSolve, SpinnersInOddStatesStepExactlyAsWithTheKitsOwnCode) {
  std::vector<uint32_t> kit, ours;
  RunBothWays(Scene::ODD, kit, ours, [](Scene&) {});
  ExpectSameBits(kit, ours);
}

// A spin so fast that the gyroscopic term's Newton step overflows gives the kit's NaN.
TEST(PkSolve, AnOverflowingGyroscopicTermGivesTheKitsResult) {
  uint32_t omega[2][3];
  for (int pass = 0; pass < 2; pass++) {
    std::unique_ptr<PkWorld> world(PkWorld::Create());
    world->SetKitSolve(pass == 0);
    PkCollision* box = PkCollision::CreateBox(1, 1, 1, nullptr);
    PkBody* b = world->CreateBody(box);
    box->Release();
    b->SetMassMatrix(1, 1, 2.5f, 4);
    Place(b, 0, 10, 0, 0.4f, 0.3f);
    const float w[3] = {3e16f, -1e16f, 2e16f};
    b->SetOmega(w);
    world->Update(DT);
    float now[3];
    b->GetOmega(now);
    EXPECT_TRUE(std::isnan(now[0]) || std::isnan(now[1]) || std::isnan(now[2]));
    std::memcpy(omega[pass], now, sizeof(now));
  }
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(omega[0][i], omega[1][i]) << i;
}

}  // namespace
