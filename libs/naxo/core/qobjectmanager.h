// QObjectManager: a reference-counted registry of named shared objects.
// Asking twice for one name gives the same object; the object is destroyed
// when its last reference goes. Subclasses (the model, texture and GPU
// program managers) say how a name is adjusted, made into an object and
// destroyed. Callers hold 1-based integer refs; 0 means none. Main thread.
#pragma once

#include <memory>

class qstring;

class QObjectManager {
 public:
  static constexpr int kCapacity = 5000;
  // Flag bit: every request makes a new object.
  static constexpr int kNoCaching = 1;

  QObjectManager();
  // Objects still referenced are reported and left alone.
  virtual ~QObjectManager();
  QObjectManager(const QObjectManager&) = delete;
  QObjectManager& operator=(const QObjectManager&) = delete;

  // Adjusts a requested name in place before the lookup (the base keeps it).
  virtual void ResolveName(qstring* name);
  // Makes the object of a name; null on failure. The base returns a dummy
  // non-null value.
  virtual void* MakeObject(const char* name);
  virtual void DestroyObject(void* object);
  // Lists the live references through qdbg.
  virtual void DbgPrint(const char* label);

  // The ref of the named object, made when needed, with one more reference;
  // 0 on failure.
  int Attach(const char* name);
  // One more reference to an existing ref; returns it, or 0 when out of range.
  int Attach(int ref);
  // One reference less; the last one destroys the object and frees the slot.
  void Release(int ref);
  // The reference count of a ref (1 means the caller holds the only one).
  int GetGeode(int ref);
  // The ref of the live object with exactly this name, 0 when none.
  int Find(const char* name) const;
  // True with the ref of a live object of that name; otherwise claims a free
  // slot for the name and returns false with its ref (0 when out of space).
  bool FindOrMake(const char* name, int* ref);
  void DisableCaching() { flags |= kNoCaching; }
  bool IsCaching() const { return !(flags & kNoCaching); }

  // Slots ever used (the refs handed out are 1 .. this).
  int GetCount() const { return count; }

 protected:
  // The object of a live ref, null otherwise.
  void* GetObject(int ref) const;
  const char* GetObjectName(int ref) const;

 private:
  // True for a ref of a live slot; reports through qerr as `operation`.
  bool CheckRef(int ref, const char* operation) const;

  std::unique_ptr<char*[]> names;
  std::unique_ptr<void*[]> objects;
  std::unique_ptr<int[]> refCounts;
  int capacity = kCapacity;
  int count = 0;
  int flags = 0;
};
