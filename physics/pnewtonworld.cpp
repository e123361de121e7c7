/*
 * Owns the kit world and registers itself as the single program-wide instance. The constructor
 * sets the default material's contact behaviour, and Update steps the kit while DefaultContact
 * counts contacts.
 */
#include "physics/pnewtonworld.h"

#include "naxo/core/qdebug.h"
#include "platform/physkit/pkbody.h"
#include "platform/physkit/pkworld.h"

namespace {
// The program-wide world the default contact callback reaches.
PNewtonWorld* g_newtonWorld = nullptr;
}  // namespace

PNewtonWorld* PNewtonWorld::GetInstance() {
  return g_newtonWorld;
}

void PNewtonWorld::DefaultContact(PkContactJoint&, float, void*) {
  // The callback is static and has no object of its own, so it finds the counter through the
  // global pointer.
  if (g_newtonWorld) g_newtonWorld->contactCount++;
}

PNewtonWorld::PNewtonWorld() {
  if (g_newtonWorld) {
    qwarn("Can't create more than 1 PNewtonWorld");
    return;
  }
  world = PkWorld::Create();
  if (!world) {
    qwarn("Can't create more than 1 PNewtonWorld");
    return;
  }
  g_newtonWorld = this;
  contactCount = 0;
  const int id = world->GetDefaultMaterialGroup();
  world->SetMaterialDefaultSoftness(id, id, 0.05f);
  world->SetMaterialDefaultElasticity(id, id, 0.1f);
  world->SetMaterialDefaultCollidable(id, id, 1);
  world->SetMaterialDefaultFriction(id, id, 1.0f, 0.5f);
  world->SetMaterialCallbacks(id, id, this, nullptr, DefaultContact);
}

PNewtonWorld::~PNewtonWorld() {
  delete world;
  world = nullptr;
  // A refused second object must not unregister the first one when it is deleted.
  if (g_newtonWorld == this) g_newtonWorld = nullptr;
}

void PNewtonWorld::Update(float dt) {
  // Resetting before the step makes the count cover a single update instead of a running total.
  contactCount = 0;
  if (world) world->Update(dt);
}

void PNewtonWorld::SetWorldSize(const DVector3& min, const DVector3& max) {
  if (!world) return;
  const float lo[3] = {min.x, min.y, min.z};
  const float hi[3] = {max.x, max.y, max.z};
  world->SetWorldSize(lo, hi);
  const float up[3] = {0, 1, 0};
  for (int i = 0; i < world->GetBodyCount(); i++) {
    PkBody* b = world->GetBody(i);
    // This replaces the velocity each body had with 1 unit upwards, and the next call wakes the
    // body.
    b->SetVelocity(up);
    b->SetFreezeState(0);
  }
}
