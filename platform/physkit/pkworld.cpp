#include "platform/physkit/pkworld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "platform/physkit/pkbody.h"
#include "platform/physkit/pkcollision.h"
#include "platform/physkit/pkcontactjoint.h"
#include "platform/physkit/pkjoint.h"
#include "platform/physkit/pklanes.h"
#include "platform/physkit/pkmeshcontact.h"

namespace {

// The one world; Create refuses a second while it exists.
PkWorld* g_world = nullptr;

// Contact points closer than this count as touching for the callbacks.
constexpr float TOUCH_DISTANCE = 0.01f;

PkBody* BodyOf(const btCollisionObject* o) {
  return o ? static_cast<PkBody*>(o->getUserPointer()) : nullptr;
}

void ClearPairManifolds(btBroadphasePair& pair) {
  if (!pair.m_algorithm) return;
  btManifoldArray manifolds;
  pair.m_algorithm->getAllContactManifolds(manifolds);
  for (int i = 0; i < manifolds.size(); i++)
    manifolds[i]->clearManifold();
}

// Pairs that their material forbids, or that their overlap callback turns
// down, get no contacts this step.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                  const btDispatcherInfo& info) {
  auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  PkBody* b0 = BodyOf(o0);
  PkBody* b1 = BodyOf(o1);
  if (b0 && b1 && b0->GetWorld()) {
    const PkWorld::PairDefaults* p =
        b0->GetWorld()->GetMaterialPair(b0->GetMaterialGroup(), b1->GetMaterialGroup());
    if (!p) p = b0->GetWorld()->GetMaterialPair(0, 0);
    if (p && (!p->collidable || (p->overlap && !p->overlap(p->user, b0, b1)))) {
      ClearPairManifolds(pair);
      return;
    }
  }
  if (g_world && g_world->GetKitSolve()) {
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    return;
  }
  // btCollisionDispatcher::defaultNearCallback in line: the pair's algorithm, found once and
  // kept, processes the two bodies at their poses.
  if (!dispatcher.needsCollision(o0, o1)) return;
  btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1,
                              -1);
  btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1,
                              -1);
  if (!pair.m_algorithm)
    pair.m_algorithm = dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  if (!pair.m_algorithm) return;
  btManifoldResult result(&w0, &w1);
  if (info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE) {
    pair.m_algorithm->processCollision(&w0, &w1, info, &result);
  } else {
    const btScalar toi = pair.m_algorithm->calculateTimeOfImpact(o0, o1, info, &result);
    if (info.m_timeOfImpact > toi) info.m_timeOfImpact = toi;
  }
}

// The island of a joint, as the kit's world sorts joints by island.
int ConstraintIsland(const btTypedConstraint* c) {
  const int a = c->getRigidBodyA().getIslandTag();
  return a >= 0 ? a : c->getRigidBodyB().getIslandTag();
}

struct ConstraintIslandOrder {
  bool operator()(const btTypedConstraint* l, const btTypedConstraint* r) const {
    return ConstraintIsland(l) < ConstraintIsland(r);
  }
};

// A body the solver handles alone when nothing constrains it: a plain dynamic rigid body.
btRigidBody* PlainDynamic(btCollisionObject* o) {
  btRigidBody* rb = btRigidBody::upcast(o);
  return rb && rb->getInvMass() != 0 && !rb->isStaticOrKinematicObject() ? rb : nullptr;
}

// btRigidBody::computeGyroscopicImpulseImplicit_Body, four lanes at a time: one Newton step of the
// gyroscopic term in the body frame (quaternion of the basis, body-frame omega, the Jacobian with
// the diagonal local inertia, the library's solve33, back to the world frame). Each lane does one
// of the kit's scalar operations on the same operands and the sums keep the kit's grouping (the
// products by the inertia matrix's zeros included), so every value is the kit's, signed zeros
// too. Only the operand order of a sum or a product may differ, which gives the same bits unless
// both operands are NaNs; a NaN anywhere reaches the result (every value flows into it through
// arithmetic), and then the kit's own function gives the result. The solve comparison tests
// check it against the kit, odd states included.
#if defined(__SSE2__)
namespace lanes {

using namespace pklanes;

// operator*(btQuaternion p, btVector3 v), pn = p.inverse(): x = (p.w v.x + p.y v.z) - p.z v.y
// and so on, w = ((-p.x) v.x - p.y v.y) - p.z v.z.
V QuatTimesVector(V p, V pn, V v) {
  const V a = _mm_mul_ps(Sw<3, 3, 3, 0>(pn), Sw<0, 1, 2, 0>(v));
  const V b = _mm_mul_ps(_mm_xor_ps(Sw<1, 2, 0, 1>(p), Mask(0, 0, 0, INT_MIN)), Sw<2, 0, 1, 1>(v));
  const V c = _mm_mul_ps(Sw<2, 0, 1, 2>(p), Sw<1, 2, 0, 2>(v));
  return _mm_sub_ps(_mm_add_ps(a, b), c);
}

// The vector part of btQuaternion t *= s: x = ((t.w s.x + t.x s.w) + t.y s.z) - t.z s.y and so on.
V QuatTimesQuat3(V t, V s) {
  const V a = _mm_mul_ps(Sw<3, 3, 3, 3>(t), s);
  const V b = _mm_mul_ps(t, Sw<3, 3, 3, 3>(s));
  const V c = _mm_mul_ps(Sw<1, 2, 0, 3>(t), Sw<2, 0, 1, 3>(s));
  const V d = _mm_mul_ps(Sw<2, 0, 1, 3>(t), Sw<1, 2, 0, 3>(s));
  return _mm_sub_ps(_mm_add_ps(_mm_add_ps(a, b), c), d);
}

// quatRotate(p, v) = (p * v) * p.inverse(), pn = p.inverse(); the fourth lane is left +0.
V QuatRotate(V p, V pn, V v) {
  return _mm_and_ps(QuatTimesQuat3(QuatTimesVector(p, pn, v), pn), Mask(-1, -1, -1, 0));
}

// The columns of getSkewSymmetricMatrix's rows (+0, -z, y), (z, +0, -x), (-y, x, +0) of v (its
// fourth lane +0): (+0, z, -y), (-z, +0, x), (y, -x, +0).
void SkewColumns(V v, V col[3]) {
  const V n = Negate3(v);
  col[0] = _mm_shuffle_ps(v, n, _MM_SHUFFLE(3, 1, 2, 3));
  col[1] = _mm_shuffle_ps(n, v, _MM_SHUFFLE(3, 0, 3, 2));
  col[2] = Sw<0, 2, 1, 3>(_mm_shuffle_ps(v, n, _MM_SHUFFLE(3, 0, 3, 1)));
}

// Lane i: p_i.x + p_i.y + p_i.z summed as btVector3::dot sums, four dots at once.
V Sums(V p0, V p1, V p2, V p3) {
  _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
  return _mm_add_ps(_mm_add_ps(p0, p1), p2);
}

}  // namespace lanes

btVector3 GyroscopicImpulseBody(const btRigidBody* rb, btScalar step) {
  using namespace lanes;
  // getLocalInertia: 1 / x of each nonzero inverse inertia, 0 for 0.
  const V inv = Load3(&rb->getInvInertiaDiagLocal()[0]);
  const V zero = _mm_setzero_ps();
  const V idl = _mm_and_ps(_mm_div_ps(_mm_set1_ps(1), inv), _mm_cmpneq_ps(inv, zero));
  const V omega1 = Load3(&rb->getAngularVelocity()[0]);
  const btQuaternion rotation = rb->getWorldTransform().getRotation();
  const V q = _mm_loadu_ps(&rotation[0]);
  const V qn = Negate3(q);  // q.inverse(), whose inverse is q again
  const V omegab = QuatRotate(qn, q, omega1);
  // ib = diag(idl): its rows, which are its columns too. ib * omegab: row . omegab per lane.
  const V ib[3] = {_mm_and_ps(idl, Mask(-1, 0, 0, 0)), _mm_and_ps(idl, Mask(0, -1, 0, 0)),
                   _mm_and_ps(idl, Mask(0, 0, -1, 0))};
  const V ibo = RowsDot(ib, omegab);
  const V h = _mm_set1_ps(step);
  const V f = _mm_mul_ps(Cross(omegab, ibo), h);
  // jacobian = ib + (skew(omegab) * ib - skew(ib * omegab)) * step, column by column; column j
  // of the product sums ib[k][j] * (skew column k) over k in the kit's order.
  V skew0[3], skew1[3];
  SkewColumns(omegab, skew0);
  SkewColumns(_mm_and_ps(ibo, Mask(-1, -1, -1, 0)), skew1);
  const V ibj[3] = {Sw<0, 0, 0, 0>(idl), Sw<1, 1, 1, 1>(idl), Sw<2, 2, 2, 2>(idl)};
  V col[3];
  for (int j = 0; j < 3; j++) {
    const V product = _mm_add_ps(_mm_add_ps(_mm_mul_ps(j == 0 ? ibj[0] : zero, skew0[0]),
                                            _mm_mul_ps(j == 1 ? ibj[1] : zero, skew0[1])),
                                 _mm_mul_ps(j == 2 ? ibj[2] : zero, skew0[2]));
    col[j] = _mm_add_ps(ib[j], _mm_mul_ps(_mm_sub_ps(product, skew1[j]), h));
  }
  // solve33(f) over the columns: det = col0 . (col1 x col2), then Cramer's rule.
  const V c12 = Cross(col[1], col[2]);
  const V sums = Sums(_mm_mul_ps(col[0], c12), _mm_mul_ps(f, c12),
                      _mm_mul_ps(col[0], Cross(f, col[2])), _mm_mul_ps(col[0], Cross(col[1], f)));
  btScalar det = _mm_cvtss_f32(sums);
  if (btFabs(det) > SIMD_EPSILON) det = 1.0f / det;
  const V x = _mm_mul_ps(_mm_set1_ps(det), Sw<1, 2, 3, 0>(sums));
  const V result = _mm_sub_ps(QuatRotate(q, qn, _mm_sub_ps(omegab, x)), omega1);
  if (AnyNaN3(result)) return rb->computeGyroscopicImpulseImplicit_Body(step);
  btVector3 out;
  Store3(result, out);
  return out;
}
#else
btVector3 GyroscopicImpulseBody(const btRigidBody* rb, btScalar step) {
  return rb->computeGyroscopicImpulseImplicit_Body(step);
}
#endif

// The kit's island callback of its world's solve, with one shortcut. Most islands are one car
// without a contact point (the wheels are rays) and no joint; for the bodies of such an island
// the solver only adds the impulses of the external force and torque and the gyroscopic term to
// the velocities and writes the body back. That is done here with the same operations in the
// same order, so the results are the same bit for bit, without setting the bodies up for the
// solver. The other islands go to the solver in the batches the kit forms: a batch is solved once
// its manifolds (empty ones included, those of skipped islands too) and joints pass the kit's
// batch size.
struct IslandSolver : btSimulationIslandManager::IslandCallback {
  void Setup(const btContactSolverInfo* i, btTypedConstraint** sorted, int count, btIDebugDraw* d) {
    info = i;
    sortedConstraints = sorted;
    constraintCount = count;
    draw = d;
    bodies.resize(0);
    manifolds.resize(0);
    constraints.resize(0);
    batched = 0;
  }

  void processIsland(btCollisionObject** islandBodies, int bodyCount,
                     btPersistentManifold** islandManifolds, int manifoldCount,
                     int islandId) override {
    if (islandId < 0) {
      // Islands not split: the kit hands everything to the solver at once.
      solver->solveGroup(islandBodies, bodyCount, islandManifolds, manifoldCount, sortedConstraints,
                         constraintCount, *info, draw, dispatcher);
      return;
    }
    btTypedConstraint** first = nullptr;
    int count = 0;
    int i = 0;
    for (; i < constraintCount; i++) {
      if (ConstraintIsland(sortedConstraints[i]) == islandId) {
        first = &sortedConstraints[i];
        break;
      }
    }
    for (; i < constraintCount; i++) {
      if (ConstraintIsland(sortedConstraints[i]) == islandId) count++;
    }
    const bool alone =
        count == 0 && Unconstrained(islandBodies, bodyCount, islandManifolds, manifoldCount);
    if (alone) {
      for (int b = 0; b < bodyCount; b++)
        StepAlone(static_cast<btRigidBody*>(islandBodies[b]));
    }
    if (info->m_minimumSolverBatchSize <= 1) {
      if (!alone) {
        solver->solveGroup(islandBodies, bodyCount, islandManifolds, manifoldCount, first, count,
                           *info, draw, dispatcher);
      }
      return;
    }
    if (!alone) {
      for (int b = 0; b < bodyCount; b++)
        bodies.push_back(islandBodies[b]);
      for (int m = 0; m < manifoldCount; m++)
        manifolds.push_back(islandManifolds[m]);
      for (int c = 0; c < count; c++)
        constraints.push_back(first[c]);
    }
    batched += manifoldCount + count;
    if (batched > info->m_minimumSolverBatchSize) Flush();
  }

  // Solves the batch collected so far; an empty batch changes no body.
  void Flush() {
    if (bodies.size() || manifolds.size() || constraints.size()) {
      solver->solveGroup(bodies.size() ? &bodies[0] : nullptr, bodies.size(),
                         manifolds.size() ? &manifolds[0] : nullptr, manifolds.size(),
                         constraints.size() ? &constraints[0] : nullptr, constraints.size(), *info,
                         draw, dispatcher);
    }
    bodies.resize(0);
    manifolds.resize(0);
    constraints.resize(0);
    batched = 0;
  }

  // No contact point in any manifold and only plain dynamic bodies.
  static bool Unconstrained(btCollisionObject** islandBodies, int bodyCount,
                            btPersistentManifold** islandManifolds, int manifoldCount) {
    for (int m = 0; m < manifoldCount; m++) {
      if (islandManifolds[m]->getNumContacts() > 0) return false;
    }
    for (int b = 0; b < bodyCount; b++) {
      if (!PlainDynamic(islandBodies[b])) return false;
    }
    return true;
  }

  // What the sequential impulse solver does to a body with no constraint rows: set-up
  // (initSolverBody and the gyroscopic terms of convertBodies), then writeBackBodies with zero
  // velocity changes and no push or turn, so the transform stays as it is.
  void StepAlone(btRigidBody* rb) const {
    const btScalar dt = info->m_timeStep;
    btVector3 linear = rb->getTotalForce() * rb->getInvMass() * dt;
    btVector3 angular = rb->getTotalTorque() * rb->getInvInertiaTensorWorld() * dt;
    const int flags = rb->getFlags();
    if (flags & BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT) {
      const btVector3 gyro = rb->computeGyroscopicForceExplicit(info->m_maxGyroscopicForce);
      angular -= gyro * rb->getInvInertiaTensorWorld() * dt;
    }
    if (flags & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD)
      angular += rb->computeGyroscopicImpulseImplicit_World(dt);
    if (flags & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY) angular += GyroscopicImpulseBody(rb, dt);
    // The solver adds its (zero) velocity change first: v + 0 turns -0 into +0.
    const btVector3 none(0, 0, 0);
    rb->setLinearVelocity((rb->getLinearVelocity() + none) + linear);
    rb->setAngularVelocity((rb->getAngularVelocity() + none) + angular);
    if (info->m_splitImpulse) {
      const btTransform same = rb->getWorldTransform();
      rb->setWorldTransform(same);
    }
    rb->setCompanionId(-1);
  }

  btConstraintSolver* solver = nullptr;
  btDispatcher* dispatcher = nullptr;
  const btContactSolverInfo* info = nullptr;
  btTypedConstraint** sortedConstraints = nullptr;
  int constraintCount = 0;
  btIDebugDraw* draw = nullptr;
  btAlignedObjectArray<btCollisionObject*> bodies;
  btAlignedObjectArray<btPersistentManifold*> manifolds;
  btAlignedObjectArray<btTypedConstraint*> constraints;
  int batched = 0;  // manifolds and joints of the batch as the kit counts them
};

// powf(base, e) of the damping factors in use, kept by the bits of their inputs: the kit takes
// two powers per body and step, and the bodies share a few damping values and one step.
class DampingPowers {
 public:
  btScalar Get(btScalar base, btScalar e) {
    const uint64_t key = uint64_t(Bits(base)) << 32 | Bits(e);
    for (int i = 0; i < filled; i++) {
      if (keys[i] == key) return values[i];
    }
    const int i = filled < SIZE ? filled++ : int(next++ % SIZE);
    keys[i] = key;
    values[i] = btPow(base, e);
    return values[i];
  }

 private:
  static uint32_t Bits(btScalar f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  }
  static constexpr int SIZE = 8;
  uint64_t keys[SIZE] = {};
  btScalar values[SIZE] = {};
  int filled = 0;
  unsigned next = 0;
};

// The compound's own bounds, which the kit keeps protected: a member pointer formed in a
// derived class reads them from any compound.
struct CompoundBounds : btCompoundShape {
  static constexpr btVector3 btCompoundShape::*MIN = &CompoundBounds::m_localAabbMin;
  static constexpr btVector3 btCompoundShape::*MAX = &CompoundBounds::m_localAabbMax;
};

// btCompoundShape::getAabb with the same operations in the same order: the bounds box of the
// children grown by the margin, turned and moved by the transform. The box in the compound's
// frame is taken once for the two transforms of a step.
struct CompoundBox {
  explicit CompoundBox(const btCompoundShape* s)
      : half(btScalar(0.5) * (s->*CompoundBounds::MAX - s->*CompoundBounds::MIN)),
        centre(btScalar(0.5) * (s->*CompoundBounds::MAX + s->*CompoundBounds::MIN)) {
    if (!s->getNumChildShapes()) {
      half.setValue(0, 0, 0);
      centre.setValue(0, 0, 0);
    }
    const btScalar margin = s->btCompoundShape::getMargin();
    half += btVector3(margin, margin, margin);
  }

  void Aabb(const btTransform& t, btVector3& lo, btVector3& hi) const {
    const btMatrix3x3 abs = t.getBasis().absolute();
    const btVector3 c = t(centre);
    const btVector3 extent = half.dot3(abs[0], abs[1], abs[2]);
    lo = c - extent;
    hi = c + extent;
  }

  btVector3 half, centre;
};

// btRigidBody::setCenterOfMassTransform (with updateInertiaTensor) for a dynamic body: the
// interpolation state and the pose become the new ones and the world inverse inertia follows the
// basis. The kit writes the members without counting an update, so they are written through
// their references here as well.
void MoveTo(btRigidBody* rb, const btTransform& t) {
  rb->getInterpolationWorldTransform() = t;
  const_cast<btVector3&>(rb->getInterpolationLinearVelocity()) = rb->getLinearVelocity();
  const_cast<btVector3&>(rb->getInterpolationAngularVelocity()) = rb->getAngularVelocity();
  rb->getWorldTransform() = t;
  const btMatrix3x3& basis = t.getBasis();
  btMatrix3x3& inertia = const_cast<btMatrix3x3&>(rb->getInvInertiaTensorWorld());
#if defined(__SSE2__)
  // Four lanes at a time: row i of scaled(d) * transpose has lanes j = scaled row i . basis row
  // j, the kit's operations in its grouping; with a NaN the kit's own product below.
  using namespace lanes;
  V col[3], row[3];
  Columns(basis, col);
  const V d = Load3(&rb->getInvInertiaDiagLocal()[0]);
  for (int i = 0; i < 3; i++)
    row[i] = RowsDot(col, _mm_mul_ps(Load3(&basis[i][0]), d));
  if (!AnyNaN3(_mm_add_ps(_mm_add_ps(row[0], row[1]), row[2]))) {
    for (int i = 0; i < 3; i++)
      Store3(row[i], inertia[i]);
    return;
  }
#endif
  inertia = basis.scaled(rb->getInvInertiaDiagLocal()) * basis.transpose();
}

}  // namespace

struct PkWorld::Impl {
  // The kit's world with a hook between collision detection and the solver:
  // that is where the material pairs set up the contacts.
  struct Dynamics : btDiscreteDynamicsWorld {
    Dynamics(PkWorld* w, btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
             btCollisionConfiguration* c)
        : btDiscreteDynamicsWorld(d, b, s, c), owner(w) {}
    void solveConstraints(btContactSolverInfo& info) override {
      owner->ProcessContacts(stepDt);
      if (kitSolve) {
        btDiscreteDynamicsWorld::solveConstraints(info);
        return;
      }
      // The kit's btDiscreteDynamicsWorld::solveConstraints with our island callback.
      m_sortedConstraints.resize(m_constraints.size());
      for (int i = 0; i < m_constraints.size(); i++)
        m_sortedConstraints[i] = m_constraints[i];
      m_sortedConstraints.quickSort(ConstraintIslandOrder());
      islands.solver = m_constraintSolver;
      islands.dispatcher = getDispatcher();
      islands.Setup(&info, m_sortedConstraints.size() ? &m_sortedConstraints[0] : nullptr,
                    m_sortedConstraints.size(), getDebugDrawer());
      m_constraintSolver->prepareSolve(getNumCollisionObjects(),
                                       getDispatcher()->getNumManifolds());
      BuildAndProcessIslands();
      islands.Flush();
      m_constraintSolver->allSolved(info, getDebugDrawer());
    }
    // The kit predicts the motion of every body here, and only a body with a motion threshold
    // for continuous collision uses it. None of ours sets one: then all that is left of the
    // kit's work is resetting the hit fractions.
    void createPredictiveContacts(btScalar dt) override {
      if (kitSolve) {
        btDiscreteDynamicsWorld::createPredictiveContacts(dt);
        return;
      }
      for (int i = 0; i < m_nonStaticRigidBodies.size(); i++) {
        if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0) {
          btDiscreteDynamicsWorld::createPredictiveContacts(dt);
          return;
        }
      }
      releasePredictiveContacts();
      for (int i = 0; i < m_nonStaticRigidBodies.size(); i++)
        m_nonStaticRigidBodies[i]->setHitFraction(1);
    }
    // The kit's motion prediction before collision detection: damping, then the pose the
    // velocities reach in dt, kept as the interpolation transform (the bounds cover it).
    void predictUnconstraintMotion(btScalar dt) override {
      if (kitSolve) {
        btDiscreteDynamicsWorld::predictUnconstraintMotion(dt);
        return;
      }
      for (int i = 0; i < m_nonStaticRigidBodies.size(); i++) {
        btRigidBody* rb = m_nonStaticRigidBodies[i];
        if (rb->isStaticOrKinematicObject()) continue;
        Damp(rb, dt);
        btTransformUtil::integrateTransform(rb->getWorldTransform(), rb->getLinearVelocity(),
                                            rb->getAngularVelocity(), dt,
                                            rb->getInterpolationWorldTransform());
      }
    }
    // btRigidBody::applyDamping. A PkBody's kit body is made with the kit's construction
    // defaults, where the additional damping is off (and it can only be set at construction), so
    // only the two powers remain; any other body gets the kit's own damping.
    void Damp(btRigidBody* rb, btScalar dt) {
      const PkBody* b = BodyOf(rb);
      if (!b || b->GetKitBody() != rb) {
        rb->applyDamping(dt);
        return;
      }
      const_cast<btVector3&>(rb->getLinearVelocity()) *=
          powers.Get(btScalar(1) - rb->getLinearDamping(), dt);
      const_cast<btVector3&>(rb->getAngularVelocity()) *=
          powers.Get(btScalar(1) - rb->getAngularDamping(), dt);
    }
    // The kit's integration after the solve, body by body. A body with a motion threshold for
    // continuous collision goes through the kit's own code (it may sweep), and so does the whole
    // step when the kit's speculative restitution is on.
    void integrateTransforms(btScalar dt) override {
      if (kitSolve || m_applySpeculativeContactRestitution) {
        btDiscreteDynamicsWorld::integrateTransforms(dt);
        return;
      }
      const bool continuous = getDispatchInfo().m_useContinuous;
      for (int i = 0; i < m_nonStaticRigidBodies.size(); i++) {
        btRigidBody* rb = m_nonStaticRigidBodies[i];
        if (continuous && rb->getCcdSquareMotionThreshold() != 0) {
          integrateTransformsInternal(&rb, 1, dt);
          continue;
        }
        rb->setHitFraction(1);
        if (!rb->isActive() || rb->isStaticOrKinematicObject()) continue;
        btTransform predicted;
        btTransformUtil::integrateTransform(rb->getWorldTransform(), rb->getLinearVelocity(),
                                            rb->getAngularVelocity(), dt, predicted);
        MoveTo(rb, predicted);
      }
    }
    // The kit's bounds update, with a compound's bounds computed in line (every PkBody's shape
    // is one); other shapes and bounds too large to be right go to the kit's own code.
    void updateAabbs() override {
      if (kitSolve) {
        btDiscreteDynamicsWorld::updateAabbs();
        return;
      }
      for (int i = 0; i < m_collisionObjects.size(); i++) {
        btCollisionObject* o = m_collisionObjects[i];
        if (m_forceUpdateAllAabbs || o->isActive()) UpdateAabb(o);
      }
    }
    void UpdateAabb(btCollisionObject* o) {
      const btCollisionShape* shape = o->getCollisionShape();
      if (typeid(*shape) != typeid(btCompoundShape)) {
        updateSingleAabb(o);
        return;
      }
      const CompoundBox box(static_cast<const btCompoundShape*>(shape));
      btVector3 lo, hi;
      box.Aabb(o->getWorldTransform(), lo, hi);
      const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                                gContactBreakingThreshold);
      lo -= threshold;
      hi += threshold;
      if (getDispatchInfo().m_useContinuous &&
          o->getInternalType() == btCollisionObject::CO_RIGID_BODY &&
          !o->isStaticOrKinematicObject()) {
        btVector3 lo2, hi2;
        box.Aabb(o->getInterpolationWorldTransform(), lo2, hi2);
        lo2 -= threshold;
        hi2 += threshold;
        lo.setMin(lo2);
        hi.setMax(hi2);
      }
      if (o->isStaticObject() || (hi - lo).length2() < btScalar(1e12)) {
        m_broadphasePairCache->setAabb(o->getBroadphaseHandle(), lo, hi, m_dispatcher1);
      } else {
        updateSingleAabb(o);  // the kit takes the body out of the simulation and says so once
      }
    }
    // The kit's gravity for every awake dynamic body, without a call per body.
    void applyGravity() override {
      if (kitSolve) {
        btDiscreteDynamicsWorld::applyGravity();
        return;
      }
      for (int i = 0; i < m_nonStaticRigidBodies.size(); i++) {
        btRigidBody* rb = m_nonStaticRigidBodies[i];
        if (rb->isActive() && !rb->isStaticOrKinematicObject())
          rb->applyCentralForce(rb->getGravity());
      }
    }
    // The kit hands every awake body to its motion state; ours have none.
    void synchronizeMotionStates() override {
      if (kitSolve || m_synchronizeAllMotionStates) {
        btDiscreteDynamicsWorld::synchronizeMotionStates();
        return;
      }
      for (int i = 0; i < m_nonStaticRigidBodies.size(); i++) {
        btRigidBody* rb = m_nonStaticRigidBodies[i];
        if (rb->isActive() && rb->getMotionState()) synchronizeSingleMotionState(rb);
      }
    }
    // btSimulationIslandManager::buildAndProcessIslands with the island processing in our code:
    // the kit builds the islands (sleeping states, union-find order); the manifolds it keeps are
    // gathered again with its filter, sorted by island as it sorts them and handed out island by
    // island in its order. The filter has side effects only through kinematic bodies (they wake
    // the other body), so with one in the world, with islands not split or with the kit's
    // deterministic pair order, the kit does it all.
    void BuildAndProcessIslands() {
      btSimulationIslandManager* manager = m_islandManager;
      btDispatcher* kitDispatcher = getDispatcher();
      bool own = manager->getSplitIslands() && !getDispatchInfo().m_deterministicOverlappingPairs;
      for (int i = 0; own && i < m_collisionObjects.size(); i++)
        own = !m_collisionObjects[i]->isKinematicObject();
      if (!own) {
        manager->buildAndProcessIslands(kitDispatcher, this, &islands);
        return;
      }
      manager->buildIslands(kitDispatcher, this);
      islandManifolds.resize(0);
      for (int i = 0; i < kitDispatcher->getNumManifolds(); i++) {
        btPersistentManifold* m = kitDispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (((o0 && o0->getActivationState() != ISLAND_SLEEPING) ||
             (o1 && o1->getActivationState() != ISLAND_SLEEPING)) &&
            kitDispatcher->needsResponse(o0, o1))
          islandManifolds.push_back(m);
      }
      const btUnionFind& uf = manager->getUnionFind();
      const int elements = uf.getNumElements();
      const bool single = OneManifoldPerIsland(uf);
      if (!single) islandManifolds.quickSort(IslandOrder());
      const int manifolds = islandManifolds.size();
      int firstManifold = 0;
      for (int first = 0, end = 0; first < elements; first = end) {
        const int islandId = uf.getElement(first).m_id;
        bool sleeping = true;
        for (end = first; end < elements && uf.getElement(end).m_id == islandId; end++) {
          btCollisionObject* o = m_collisionObjects[uf.getElement(end).m_sz];
          islandBodies.push_back(o);
          if (o->isActive()) sleeping = false;
        }
        int count = 0;
        btPersistentManifold** start = nullptr;
        if (single) {
          if (islandSlot[size_t(islandId)]) {
            start = &islandSlot[size_t(islandId)];
            count = 1;
          }
        } else if (firstManifold < manifolds &&
                   IslandOf(islandManifolds[firstManifold]) == islandId) {
          start = &islandManifolds[firstManifold];
          int last = firstManifold + 1;
          while (last < manifolds && IslandOf(islandManifolds[last]) == islandId)
            last++;
          count = last - firstManifold;
        }
        if (!sleeping)
          islands.processIsland(&islandBodies[0], islandBodies.size(), start, count, islandId);
        firstManifold += count;
        islandBodies.resize(0);
      }
    }
    static int IslandOf(const btPersistentManifold* m) {
      const int tag = m->getBody0()->getIslandTag();
      return tag >= 0 ? tag : m->getBody1()->getIslandTag();
    }
    struct IslandOrder {
      bool operator()(const btPersistentManifold* l, const btPersistentManifold* r) const {
        return IslandOf(l) < IslandOf(r);
      }
    };
    // The kit sorts the manifolds by island with its quickSort, which may put those of one
    // island in any order, and hands each island the manifolds at the front of the sorted rest.
    // When every manifold belongs to an island of its own (a car and the track each), the sorted
    // order is the one order of the islands, so each island's manifold is found by its id; any
    // other case takes the kit's quickSort of the list as the kit has it.
    bool OneManifoldPerIsland(const btUnionFind& uf) {
      const int elements = uf.getNumElements();
      islandSlot.assign(size_t(elements), nullptr);
      isIsland.assign(size_t(elements), 0);
      for (int e = 0; e < elements; e++)
        isIsland[size_t(uf.getElement(e).m_id)] = 1;
      for (int i = 0; i < islandManifolds.size(); i++) {
        const int id = IslandOf(islandManifolds[i]);
        if (id < 0 || id >= elements || !isIsland[size_t(id)] || islandSlot[size_t(id)])
          return false;
        islandSlot[size_t(id)] = islandManifolds[i];
      }
      return true;
    }
    PkWorld* owner;
    float stepDt = 0;
    DampingPowers powers;
    bool kitSolve = false;  // each of our steps through the kit's own code
    IslandSolver islands;
    btAlignedObjectArray<btPersistentManifold*> islandManifolds;
    std::vector<btPersistentManifold*> islandSlot;  // by island id, when one manifold each
    std::vector<char> isIsland;                     // by union-find index
    btAlignedObjectArray<btCollisionObject*> islandBodies;
  };

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  PkMeshContacts meshContacts{dispatcher};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<Dynamics> dynamics;
};

PkWorld* PkWorld::Create() {
  if (g_world) return nullptr;
  g_world = new PkWorld();
  return g_world;
}

PkWorld* PkWorld::GetInstance() {
  return g_world;
}

btDiscreteDynamicsWorld* PkWorld::GetDynamicsWorld() const {
  return impl->dynamics.get();
}

PkWorld::PkWorld() : impl(new Impl) {
  impl->dynamics.reset(
      new Impl::Dynamics(this, &impl->dispatcher, &impl->broadphase, &impl->solver, &impl->config));
  impl->dynamics->setGravity(btVector3(0, 0, 0));
  impl->dispatcher.setNearCallback(NearCallback);
  btContactSolverInfo& info = impl->dynamics->getSolverInfo();
  info.m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
  // Penetration is always pushed out without adding velocity, and a contact
  // bounces whenever it closes fast enough, however long the kit has kept it.
  info.m_splitImpulse = 1;
  info.m_splitImpulsePenetrationThreshold = 1e30f;
  info.m_restingContactRestitutionThreshold = INT_MAX;
  pairs.assign(1, PairDefaults());
}

PkWorld::~PkWorld() {
  for (PkJoint* j : joints) {
    j->Remove();
    delete j;
  }
  joints.clear();
  for (PkBody* b : bodies) {
    impl->dynamics->removeRigidBody(b->body);
    delete b;
  }
  bodies.clear();
  impl->dynamics.reset();
  if (g_world == this) g_world = nullptr;
}

PkWorld::PairDefaults* PkWorld::Pair(int g0, int g1) {
  if (g0 < 0 || g1 < 0 || g0 >= groupCount || g1 >= groupCount) return nullptr;
  return &pairs[size_t(g0) * size_t(groupCount) + size_t(g1)];
}

const PkWorld::PairDefaults* PkWorld::GetMaterialPair(int g0, int g1) const {
  return const_cast<PkWorld*>(this)->Pair(g0, g1);
}

int PkWorld::CreateMaterialGroup() {
  if (groupCount >= MAX_MATERIAL_GROUPS) return -1;
  const int n = groupCount + 1;
  std::vector<PairDefaults> grown(size_t(n) * size_t(n));
  for (int a = 0; a < groupCount; a++) {
    for (int b = 0; b < groupCount; b++)
      grown[size_t(a) * n + b] = pairs[size_t(a) * groupCount + b];
  }
  pairs.swap(grown);
  groupCount = n;
  return n - 1;
}

bool PkWorld::SetMaterialDefaultSoftness(int g0, int g1, float softness) {
  PairDefaults* a = Pair(g0, g1);
  PairDefaults* b = Pair(g1, g0);
  if (!a || !std::isfinite(softness)) return false;
  a->softness = b->softness = std::fmin(std::fmax(softness, 0.0f), 1.0f);
  return true;
}

bool PkWorld::SetMaterialDefaultElasticity(int g0, int g1, float elasticity) {
  PairDefaults* a = Pair(g0, g1);
  PairDefaults* b = Pair(g1, g0);
  if (!a || !std::isfinite(elasticity)) return false;
  a->elasticity = b->elasticity = std::fmax(elasticity, 0.0f);
  return true;
}

bool PkWorld::SetMaterialDefaultCollidable(int g0, int g1, int collidable) {
  PairDefaults* a = Pair(g0, g1);
  PairDefaults* b = Pair(g1, g0);
  if (!a) return false;
  a->collidable = b->collidable = collidable ? 1 : 0;
  return true;
}

bool PkWorld::SetMaterialDefaultFriction(int g0, int g1, float staticCoef, float kineticCoef) {
  PairDefaults* a = Pair(g0, g1);
  PairDefaults* b = Pair(g1, g0);
  if (!a || !std::isfinite(staticCoef) || !std::isfinite(kineticCoef)) return false;
  a->staticFriction = b->staticFriction = std::fmax(staticCoef, 0.0f);
  a->kineticFriction = b->kineticFriction = std::fmax(kineticCoef, 0.0f);
  return true;
}

bool PkWorld::SetMaterialCallbacks(int g0, int g1, void* user, PkOverlapCallback overlap,
                                   PkContactProcessCallback process) {
  PairDefaults* a = Pair(g0, g1);
  PairDefaults* b = Pair(g1, g0);
  if (!a) return false;
  for (PairDefaults* p : {a, b}) {
    p->user = user;
    p->overlap = overlap;
    p->process = process;
  }
  return true;
}

void PkWorld::SetWorldSize(const float min[3], const float max[3]) {
  for (int i = 0; i < 3; i++) {
    if (!std::isfinite(min[i]) || !std::isfinite(max[i])) return;
  }
  for (int i = 0; i < 3; i++) {
    worldMin[i] = std::fmin(min[i], max[i]);
    worldMax[i] = std::fmax(min[i], max[i]);
  }
}

void PkWorld::GetWorldSize(float min[3], float max[3]) const {
  for (int i = 0; i < 3; i++) {
    min[i] = worldMin[i];
    max[i] = worldMax[i];
  }
}

PkBody* PkWorld::CreateBody(PkCollision* collision) {
  PkBody* b = new PkBody(this, collision);
  bodies.push_back(b);
  return b;
}

void PkWorld::DestroyBody(PkBody* body) {
  if (!body) return;
  for (PkJoint* j : joints) {
    if (j->child == body || j->parent == body) {
      j->Remove();
      j->child = nullptr;
      j->parent = nullptr;
    }
  }
  for (size_t i = 0; i < bodies.size(); i++) {
    if (bodies[i] == body) {
      bodies.erase(bodies.begin() + long(i));
      impl->dynamics->removeRigidBody(body->body);
      delete body;
      return;
    }
  }
}

PkBody* PkWorld::GetBody(int i) const {
  if (i < 0 || i >= int(bodies.size())) return nullptr;
  return bodies[size_t(i)];
}

PkJoint* PkWorld::CreateBallJoint(const float pivot[3], PkBody* child, PkBody* parent) {
  if (!child || child == parent || child->IsStatic() || child->world != this ||
      (parent && parent->world != this))
    return nullptr;
  for (int i = 0; i < 3; i++) {
    if (!std::isfinite(pivot[i])) return nullptr;
  }
  PkJoint* j = new PkJoint(this, pivot, child, parent);
  j->Build();
  joints.push_back(j);
  return j;
}

void PkWorld::DestroyJoint(PkJoint* joint) {
  for (size_t i = 0; i < joints.size(); i++) {
    if (joints[i] == joint) {
      joints.erase(joints.begin() + long(i));
      joint->Remove();
      delete joint;
      return;
    }
  }
}

void PkWorld::SetKitSolve(bool on) {
  impl->dynamics->kitSolve = on;
}

bool PkWorld::GetKitSolve() const {
  return impl->dynamics->kitSolve;
}

void PkWorld::ApplyForces(float dt) {
  for (PkBody* b : bodies) {
    for (int i = 0; i < 3; i++)
      b->force[i] = b->torque[i] = 0;
    if (b->IsStatic() || !b->forceCallback) continue;
    b->forceCallback(b, dt);
    if (b->body->getActivationState() == ISLAND_SLEEPING) {
      if (b->outOfWorld) continue;
      if (!b->restValid) {
        for (int i = 0; i < 3; i++) {
          b->restForce[i] = b->force[i];
          b->restTorque[i] = b->torque[i];
        }
        b->restValid = true;
        continue;
      }
      auto changed = [](const float* now, const float* rest) {
        float d2 = 0, r2 = 0;
        for (int i = 0; i < 3; i++) {
          d2 += (now[i] - rest[i]) * (now[i] - rest[i]);
          r2 += rest[i] * rest[i];
        }
        const float tol = 0.01f * std::sqrt(r2) + 0.001f;
        return d2 > tol * tol;
      };
      if (!changed(b->force, b->restForce) && !changed(b->torque, b->restTorque)) continue;
      b->SetFreezeState(0);
    }
    b->restValid = false;
    b->body->applyCentralForce(btVector3(b->force[0], b->force[1], b->force[2]));
    b->body->applyTorque(btVector3(b->torque[0], b->torque[1], b->torque[2]));
  }
}

void PkWorld::ProcessContacts(float dt) {
  btCollisionDispatcher& d = impl->dispatcher;
  const int n = d.getNumManifolds();
  for (int i = 0; i < n; i++) {
    btPersistentManifold* m = d.getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    PkBody* b0 = BodyOf(m->getBody0());
    PkBody* b1 = BodyOf(m->getBody1());
    if (!b0 || !b1) continue;
    // Bodies at rest keep their old contacts; like the solver, skip them.
    if (!m->getBody0()->isActive() && !m->getBody1()->isActive()) continue;
    const PairDefaults* p = GetMaterialPair(b0->GetMaterialGroup(), b1->GetMaterialGroup());
    if (!p) p = GetMaterialPair(0, 0);
    if (!p->collidable) {
      m->clearManifold();
      continue;
    }
    bool touching = false;
    for (int k = 0; k < m->getNumContacts(); k++) {
      btManifoldPoint& pt = m->getContactPoint(k);
      if (!pt.m_userPersistentData) {
        pt.m_userPersistentData = reinterpret_cast<void*>(static_cast<uintptr_t>(nextContactId++));
      }
      PkContact c(&pt, b0, b1, dt);
      c.ApplyDefaults(p->softness, p->elasticity, p->staticFriction, p->kineticFriction);
      touching = touching || pt.getDistance() <= TOUCH_DISTANCE;
    }
    if (touching && p->process) {
      PkContactJoint joint(m, b0, b1, dt);
      p->process(joint, dt, p->user);
    }
  }
}

void PkWorld::AfterStep() {
  for (PkBody* b : bodies) {
    if (b->IsStatic()) continue;
    btRigidBody* rb = b->body;
    const btVector3 c = rb->getCenterOfMassPosition();
    bool inside = true;
    for (int i = 0; i < 3; i++)
      inside = inside && c[i] >= worldMin[i] && c[i] <= worldMax[i];
    if (!inside) {
      rb->setLinearVelocity(btVector3(0, 0, 0));
      rb->setAngularVelocity(btVector3(0, 0, 0));
      rb->forceActivationState(ISLAND_SLEEPING);
      b->outOfWorld = true;
      continue;
    }
    b->outOfWorld = false;
    const int state = rb->getActivationState();
    if (!b->autoSleep && (state == ACTIVE_TAG || state == WANTS_DEACTIVATION)) {
      rb->forceActivationState(DISABLE_DEACTIVATION);
    }
  }
}

void PkWorld::Update(float dt) {
  if (!std::isfinite(dt) || dt < 0) return;
  ApplyForces(dt);
  if (dt == 0) {
    impl->dynamics->performDiscreteCollisionDetection();
    ProcessContacts(0);
    impl->dynamics->clearForces();
    return;
  }
  impl->dynamics->stepDt = dt;
  impl->dynamics->stepSimulation(dt, 0, dt);
  AfterStep();
}
