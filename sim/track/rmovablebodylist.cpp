/*
 * Holds the track's objects in a packed array and fans out time steps, resets and commands to
 * them. Update turns the clock into one time step for all objects, and Command parses a group
 * number and forwards the rest. Joints connect bodies across objects by id and by pointer, so they
 * are linked after the bodies exist and destroyed before a body is deleted. The iterator flattens
 * objects and their bones into one sequence of bodies, on which the joint code relies.
 */
#include "sim/track/rmovablebodylist.h"

#include <cctype>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qstring.h"
#include "physics/pnewtonworld.h"
#include "physics/prigidbody.h"
#include "sim/race/rtime.h"
#include "sim/track/ranimated.h"

RMovableBodyList::RMovableBodyList() {
  Init();
}

RMovableBodyList::~RMovableBodyList() {
  Clear();
}

int RMovableBodyList::Now() const {
  return clock ? clock->GetSimTime() : 0;
}

void RMovableBodyList::SetClock(const RTime* t) {
  clock = t;
  // Both times start from the new clock; otherwise moving from a clock at 5000 to one at 0 would
  // hand the objects a step of -5000 ms.
  lastTime = nowTime = Now();
}

void RMovableBodyList::SetGravity(float g) {
  gravity = g;
  for (int i = 0; i < count; i++) objects[i]->gravity = g;
}

void RMovableBodyList::Init() {
  // Forgets the objects without deleting them, so a filled list needs Clear first.
  count = 0;
  lastTime = nowTime = Now();
  dt = 0;
}

bool RMovableBodyList::AddMovableBody(RAnimated* object) {
  if (!object) return false;
  if (count >= kMaxObjects) {
    qwarn("RScene:AddMovableBody(); limit (%d) reached", kMaxObjects);
    return false;
  }
  object->gravity = gravity;
  objects[count++] = object;
  return true;
}

int RMovableBodyList::Find(const RAnimated* object) const {
  for (int i = 0; i < count; i++)
    if (objects[i] == object) return i;
  return -1;
}

int RMovableBodyList::FindByName(const char* name) const {
  // A null name ends the loop at once and gives -1. With duplicate names the lowest index wins.
  for (int i = 0; i < count && name; i++)
    if (objects[i]->name == name) return i;
  return -1;
}

int RMovableBodyList::FindByName(const qstring& name) const {
  return FindByName(name.cstr());
}

PRigidBody* RMovableBodyList::FindBodyById(int id) const {
  for (int i = 0; i < count; i++) {
    RAnimated* o = objects[i];
    if (o->GetType() == RAnimated::TYPE_PHY) {
      PRigidBody* b = static_cast<RAnimatedPhy*>(o)->body;
      if (b && b->uniqueId == id) return b;
    } else if (o->GetType() == RAnimated::TYPE_PHYBONE) {
      if (PRigidBody* b = static_cast<RAnimatedPhyBone*>(o)->FindBodyById(id)) return b;
    }
  }
  return nullptr;
}

void RMovableBodyList::LinkJoint(PRigidBody* body) {
  // A negative parent id means no joint. A parent that is not in the list leaves the body
  // unjointed but keeps the id, so a later RelinkJoints can still succeed.
  if (!body || body->jointParentId < 0) return;
  if (body->jointParentId == PRigidBody::JOINT_PARENT_WORLD) {
    body->jointParent = nullptr;
  } else {
    PRigidBody* parent = FindBodyById(body->jointParentId);
    // A body cannot hang on itself; the kit would refuse the joint anyway.
    if (!parent || parent == body) return;
    body->jointParent = parent;
  }
  body->CreateBallJoint();
}

void RMovableBodyList::RelinkJoints() {
  // Walks the complete list because a parent may stand behind its child.
  RMovableIterator it(this);
  while (PRigidBody* b = it.Next(1)) LinkJoint(b);
}

void RMovableBodyList::Update() {
  nowTime = Now();
  dt = nowTime - lastTime;
  // All objects get a pointer to the same dt, which is non-zero only while this loop runs.
  for (int i = 0; i < count; i++) objects[i]->Update(&dt);
  lastTime = nowTime;
  dt = 0;
}

void RMovableBodyList::PaintDebug() {
  for (int i = 0; i < count; i++) objects[i]->PaintDebug(nullptr);
}

void RMovableBodyList::ResetGroup(int group) {
  // Without objects there is nothing to settle: the world is not stepped for an empty list.
  if (count == 0) return;
  for (int i = 0; i < count; i++)
    if (group < 0 || objects[i]->group == group) objects[i]->Reset();
  // The zero-time step may change what the first pass set, so the second pass puts the same
  // objects back once more.
  if (world) world->Update(0);
  for (int i = 0; i < count; i++)
    if (group < 0 || objects[i]->group == group) objects[i]->Reset();
}

void RMovableBodyList::Command(const char* text) {
  if (!text) return;
  while (*text == ' ') text++;
  // Text starting with 'r' is either a reset of all groups or dropped; it never reaches an object.
  if (*text == 'r') {
    if (std::strncmp(text, "reset", 5) == 0) ResetGroup(-1);
    return;
  }
  // "3 play 2" gives g = 3 and sends "play 2" to group 3. Text without a number goes to group 0.
  // The largest value the loop can reach is 1000000009, which fits an int.
  int g = 0;
  // Group numbers far past any real one saturate instead of overflowing.
  for (; std::isdigit(static_cast<unsigned char>(*text)); text++)
    g = g > 100000000 ? g : g * 10 + (*text - '0');
  while (*text == ' ') text++;
  if (*text == 'r') {
    if (std::strncmp(text, "reset", 5) == 0) ResetGroup(g);
    return;
  }
  const qstring command(text);
  for (int i = 0; i < count; i++)
    if (objects[i]->group == g) objects[i]->Command(command);
}

void RMovableBodyList::DestroyJointsTo(RAnimated* object) {
  RMovableIterator own(object);
  while (PRigidBody* b = own.Next(1)) {
    RMovableIterator all(this);
    while (PRigidBody* c = all.Next(1)) {
      if (c->jointParentId == PRigidBody::JOINT_PARENT_WORLD) continue;
      // Checks the pointer as well as the id, since a link may have been set by pointer while the
      // ids differ.
      if (c->jointParentId == b->uniqueId || c->jointParent == b) {
        c->DestroyJoint();
        // The parent is about to go; nothing may point at it.
        c->jointParent = nullptr;
      }
    }
  }
}

void RMovableBodyList::Remove(int index) {
  if (index < 0 || index >= count) return;
  DestroyJointsTo(objects[index]);
  delete objects[index];
  // Closes the gap to keep the array packed: removing index 2 of 5 moves 3 to 2 and 4 to 3, so
  // indexes past the removed one change.
  for (int i = index; i + 1 < count; i++) objects[i] = objects[i + 1];
  objects[--count] = nullptr;
}

void RMovableBodyList::RemoveObject(const RAnimated* object) {
  // Runs from the end because Remove shifts later entries down. The object is deleted, so the
  // caller's pointer is dead afterwards.
  for (int i = count - 1; i >= 0; i--)
    if (objects[i] == object) Remove(i);
}

bool RMovableBodyList::Replace(int index, RAnimated* object) {
  if (index < 0 || index >= count || !object) return false;
  // Replacing an object by itself must not delete it. On false the caller still owns the new
  // object.
  if (objects[index] == object) return true;
  DestroyJointsTo(objects[index]);
  delete objects[index];
  object->gravity = gravity;
  objects[index] = object;
  return true;
}

void RMovableBodyList::Clear() {
  // All joints go while every body still exists, because a joint may tie bodies of two different
  // objects.
  RMovableIterator it(this);
  while (PRigidBody* b = it.Next(1)) b->DestroyJoint();
  for (int i = 0; i < count; i++) {
    delete objects[i];
    objects[i] = nullptr;
  }
  count = 0;
}

// --- RMovableIterator ---

RMovableIterator::RMovableIterator(const RMovableBodyList* l) : list(l) {}

RMovableIterator::RMovableIterator(RAnimated* o) : object(o), singleObject(true) {}

void RMovableIterator::Reset() {
  objectIndex = -1;
  boneIndex = -1;
  body = nullptr;
  // In list mode the object is only a cursor; in single-object mode it is the input and has to
  // survive.
  if (!singleObject) object = nullptr;
}

// Moves within the current bone object first, then to the next object, passing over those without
// bodies. A one-body object followed by one with two bones yields its body, bone 0, bone 1, then
// null. Step 0 repeats the current body, and larger steps count as one.
PRigidBody* RMovableIterator::Next(int step) {
  if (step == 0) return body;
  step = step > 0 ? 1 : -1;
  for (;;) {
    // A bone index of 0 or more means the walk is inside a bone object.
    if (boneIndex >= 0 && object && object->GetType() == RAnimated::TYPE_PHYBONE) {
      auto* bones = static_cast<RAnimatedPhyBone*>(object);
      boneIndex += step;
      if (boneIndex >= 0 && boneIndex < bones->GetCount()) {
        body = bones->GetEntry(boneIndex).body;
        return body;
      }
      boneIndex = -1;
    }
    body = nullptr;
    objectIndex += step;
    if (singleObject) {
      if (objectIndex != 0) return nullptr;
    } else {
      const int n = list ? list->GetCount() : 0;
      if (objectIndex >= n) {
        // Staying on the last object makes further forward calls return null again.
        objectIndex = n - 1;
        return nullptr;
      }
      if (objectIndex < 0) {
        objectIndex = 0;
        return nullptr;
      }
      object = list->Get(objectIndex);
    }
    // With a null single object the next round moves the index to 1 or -2 and ends the walk.
    if (!object) continue;
    if (object->GetType() == RAnimated::TYPE_PHY) {
      body = static_cast<RAnimatedPhy*>(object)->body;
      if (body) return body;
    } else if (object->GetType() == RAnimated::TYPE_PHYBONE) {
      auto* bones = static_cast<RAnimatedPhyBone*>(object);
      if (bones->GetCount() > 0) {
        // Walking backwards enters a bone object at its last bone.
        boneIndex = step > 0 ? 0 : bones->GetCount() - 1;
        body = bones->GetEntry(boneIndex).body;
        return body;
      }
    }
  }
}
