// RMovableBodyList: the animated objects of a track (at most 500, packed from index 0), owned by
// the track's geometry. The scene updates them once per painted frame with the simulation time
// that passed, a reset puts them back, console commands reach them by group, and the editor adds,
// replaces and removes them. RMovableIterator walks the rigid bodies of the list's objects (or of
// one object): the body of a single-body object and every bone body of a bone object.
#pragma once

class PNewtonWorld;
class PRigidBody;
class QColor;
class RAnimated;
class RTime;
class qstring;

class RMovableBodyList {
 public:
  static constexpr int kMaxObjects = 500;

  RMovableBodyList();
  ~RMovableBodyList();
  RMovableBodyList(const RMovableBodyList&) = delete;
  RMovableBodyList& operator=(const RMovableBodyList&) = delete;

  // The clock the objects' time steps come from (null: time stands still) and the world a reset
  // steps by zero time (null: none).
  void SetClock(const RTime* t);
  void SetPhysicsWorld(PNewtonWorld* w) { world = w; }
  // Gravity for the physics objects, m/s^2; applied to every object now and later.
  void SetGravity(float g);

  void Init();
  // Takes the object; false (the caller keeps and deletes it) when the list is full.
  bool AddMovableBody(RAnimated* object);
  int Find(const RAnimated* object) const;
  int FindByName(const qstring& name) const;
  int FindByName(const char* name) const;
  PRigidBody* FindBodyById(int id) const;
  void LinkJoint(PRigidBody* body);
  void RelinkJoints();
  void Update();
  void PaintDebug();
  // Every object of the group (all for a negative group), twice around a zero-time world step.
  void ResetGroup(int group);
  // "reset", "<group> reset" or "<group> <object command>".
  void Command(const char* text);
  void Remove(int index);
  void RemoveObject(const RAnimated* object);
  bool Replace(int index, RAnimated* object);
  void Clear();

  int GetCount() const { return count; }
  RAnimated* Get(int i) const { return i >= 0 && i < count ? objects[i] : nullptr; }
  int GetLastTime() const { return lastTime; }
  int GetDt() const { return dt; }

 private:
  int Now() const;
  void DestroyJointsTo(RAnimated* object);

  RAnimated* objects[kMaxObjects] = {};
  int count = 0;
  int lastTime = 0;
  int nowTime = 0;
  int dt = 0;
  float gravity = 9.81f;
  const RTime* clock = nullptr;
  PNewtonWorld* world = nullptr;
};

class RMovableIterator {
 public:
  // Over every body of the list.
  explicit RMovableIterator(const RMovableBodyList* list);
  // Over the bodies of one object.
  explicit RMovableIterator(RAnimated* object);

  void Reset();
  // The next body (step 1) or the previous one (step -1); null at the end.
  PRigidBody* Next(int step = 1);
  RAnimated* GetObject() const { return object; }

 private:
  // The body of the current object at the current bone index, walking on in the bones.
  PRigidBody* InBones(int step);

  int objectIndex = -1;
  int boneIndex = -1;
  const RMovableBodyList* list = nullptr;
  RAnimated* object = nullptr;
  PRigidBody* body = nullptr;
  bool singleObject = false;
};
