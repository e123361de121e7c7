/*
 * Keeps named objects in three parallel arrays, where ref r stands for index r - 1. Attach by name
 * lets ResolveName adjust the name, asks FindOrMake for a live slot or a newly claimed one, and
 * calls MakeObject for a claimed slot before it counts the reference. Release undoes this and
 * calls DestroyObject when the count reaches zero. A slot is free when its object pointer is null,
 * whatever its name says.
 */
#include "naxo/core/qobjectmanager.h"

#include <cstdint>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"
#include "naxo/core/qstring.h"

QObjectManager::QObjectManager()
    : names(std::make_unique<char*[]>(kCapacity)),
      objects(std::make_unique<void*[]>(kCapacity)),
      refCounts(std::make_unique<int[]>(kCapacity)) {}

QObjectManager::~QObjectManager() {
  // DestroyObject is not called for leftovers: inside this destructor a virtual call would reach
  // the empty base version, not the subclass's.
  for (int i = 0; i < count; i++) {
    if (objects[i]) {
      qwarn("QObjMgr: object '%s' still around with %d reference(s)", names[i] ? names[i] : "",
            refCounts[i]);
    }
  }
  for (int i = 0; i < count; i++) {
    if (names[i]) qfree(names[i]);
    names[i] = nullptr;
  }
  count = 0;
}

void QObjectManager::ResolveName(qstring*) {}

void* QObjectManager::MakeObject(const char*) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(0xDEADBEEF));
}

void QObjectManager::DestroyObject(void*) {}

void QObjectManager::DbgPrint(const char* label) {
  qdbg("QObjectManager (%s); %d potential references\n", label ? label : "", count);
  for (int i = 0; i < count; i++) {
    if (refCounts[i] > 0) {
      qdbg("  ref[%d]=%p: '%s' (refCount %d)\n", i, objects[i], names[i] ? names[i] : "",
           refCounts[i]);
    }
  }
}

// Refs past the slots in use and refs of free slots are refused too: they
// would index outside the table or resurrect a destroyed object.
bool QObjectManager::CheckRef(int ref, const char* operation) const {
  if (ref < 1 || ref > count || !objects[ref - 1]) {
    qerr("QObjectManager:%s(ref %d) out of range", operation, ref);
    return false;
  }
  return true;
}

int QObjectManager::Attach(const char* name) {
  qstring resolved(name ? name : "");
  ResolveName(&resolved);
  int ref = 0;
  if (!FindOrMake(resolved.cstr(), &ref)) {
    // A ref of 0 means the table is full; otherwise the slot is claimed and still needs its
    // object.
    if (ref == 0) return 0;
    void* object = MakeObject(resolved.cstr());
    if (!object) {
      if (names[ref - 1]) qfree(names[ref - 1]);
      // The object pointer is still null, so the slot stays free for the next request.
      names[ref - 1] = nullptr;
      return 0;
    }
    objects[ref - 1] = object;
  }
  refCounts[ref - 1]++;
  return ref;
}

int QObjectManager::Attach(int ref) {
  if (!CheckRef(ref, "Attach")) return 0;
  refCounts[ref - 1]++;
  return ref;
}

void QObjectManager::Release(int ref) {
  if (!CheckRef(ref, "Release")) return;
  int i = ref - 1;
  if (--refCounts[i] > 0) return;
  refCounts[i] = 0;
  void* object = objects[i];
  // Cleared before DestroyObject runs, so that a Find made from there cannot return the dying
  // object.
  objects[i] = nullptr;
  DestroyObject(object);
  if (names[i]) qfree(names[i]);
  names[i] = nullptr;
}

int QObjectManager::GetGeode(int ref) {
  if (!CheckRef(ref, "GetGeode")) return 0;
  return refCounts[ref - 1];
}

int QObjectManager::Find(const char* name) const {
  if (!name) return 0;
  for (int i = 0; i < count; i++) {
    if (objects[i] && names[i] && std::strcmp(names[i], name) == 0) return i + 1;
  }
  return 0;
}

bool QObjectManager::FindOrMake(const char* name, int* ref) {
  if (!name) name = "";
  int freeSlot = -1;
  for (int i = 0; i < count; i++) {
    if (!objects[i]) {
      // A slot claimed by a FindOrMake whose object was never made still
      // holds its name; it is free all the same.
      if (freeSlot < 0) freeSlot = i;
      continue;
    }
    // Without caching, equal names fill several slots, and Find gives the lowest of them.
    if (!(flags & kNoCaching) && names[i] && std::strcmp(names[i], name) == 0) {
      *ref = i + 1;
      return true;
    }
  }
  if (freeSlot < 0) {
    if (count >= capacity) {
      qwarn("QObjectManager:FindOrMake() out of space");
      *ref = 0;
      return false;
    }
    // The count grows here and does not shrink on Release. With refs 1 to 3 live, Release(2)
    // leaves it at 3, and the next new name gets ref 2.
    freeSlot = count++;
  }
  if (names[freeSlot]) qfree(names[freeSlot]);
  names[freeSlot] = qstrdup(name);
  // Starts at zero because Attach adds the first reference once the object exists.
  refCounts[freeSlot] = 0;
  *ref = freeSlot + 1;
  return false;
}

void* QObjectManager::GetObject(int ref) const {
  if (ref < 1 || ref > count) return nullptr;
  return objects[ref - 1];
}

const char* QObjectManager::GetObjectName(int ref) const {
  if (ref < 1 || ref > count || !objects[ref - 1]) return nullptr;
  return names[ref - 1];
}
