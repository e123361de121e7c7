// The variables of one script machine: section 0 holds the variables of the open scopes
// (hidden below the innermost lock), section 1 the globals and section 2 the local proxies
// of the host's shared variables. All values lie in one block in order of creation, so the
// block only shrinks when the newest variable goes.
#pragma once

#include <array>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/script/qscriptsharedvariablestack.h"
#include "naxo/script/qscriptstackbase.h"
#include "naxo/script/qscriptvaluebytes.h"

struct QScriptVariable {
  int size = 0;
  int offset = 0;
  int typeId = 0;
  int id = 0;
  QScriptDestroyFn destroy = nullptr;
};

class QScriptVariableStack : public QScriptStackBase {
 public:
  static constexpr int kSections = 3;

  QScriptVariableStack() { sections[0].reserve(100); }
  ~QScriptVariableStack() override;

  void SetShared(QScriptSharedVariableStack* s) { shared = s; }
  QScriptSharedVariableStack* GetShared() const { return shared; }

  bool FindVariable(int id);
  // Type id of the variable, QSCRIPT_TYPE_NONE when there is none.
  int GetVariableType(int id);
  template <class T>
  bool AddVariable(int id, int typeId, const T& v, int section);
  template <class T>
  bool GetVariable(int id, int typeId, T* out);
  template <class T>
  bool SetVariable(int id, int typeId, const T& v);
  bool RemoveStackSection(int id);

  void Lock();
  void Unlock();
  void ClearLocks() { locks.clear(); }
  int GetLockCount() const { return static_cast<int>(locks.size()); }
  int GetRecordCount(int section) const;
  int GetRecordCount() const;
  // The record whose value lies highest in the block; false when there are none.
  bool GetNewest(int* id, int* typeId) const;
  // Drops the newest record without its type (a record whose type has gone).
  void DropNewest();
  void Dump() const;

 private:
  // The record of id when it holds a value of this type; null (with a warning on a mismatch).
  const QScriptVariable* FindTyped(int id, int typeId, int size, QScriptDestroyFn destroy);
  void Erase(int section, int index);

  QScriptSharedVariableStack* shared = nullptr;
  std::array<std::vector<QScriptVariable>, kSections> sections;
  std::vector<int> locks;
  int currentSection = 0;
  int currentRecord = -1;
};

template <class T>
bool QScriptVariableStack::AddVariable(int id, int typeId, const T& v, int section) {
  using Bytes = QScriptValueBytes<T>;
  if (!CheckStackSize(Bytes::kSize)) return false;
  if (section < 0 || section >= kSections) return false;
  QScriptVariable r;
  r.size = Bytes::kSize;
  r.offset = usedBytes;
  r.typeId = typeId;
  r.id = id;
  r.destroy = Bytes::kDestroy;
  Bytes::Store(data.get() + r.offset, v);
  usedBytes += r.size;
  sections[section].push_back(r);
  return true;
}

template <class T>
bool QScriptVariableStack::GetVariable(int id, int typeId, T* out) {
  using Bytes = QScriptValueBytes<T>;
  const QScriptVariable* r = FindTyped(id, typeId, Bytes::kSize, Bytes::kDestroy);
  if (!r) return false;
  // A shared variable that no script has set yet reads as its local empty value.
  if (currentSection == 2 && shared && shared->FindVariable(id))
    return shared->GetVariable(typeId, id, out);
  Bytes::Load(data.get() + r->offset, out);
  return true;
}

template <class T>
bool QScriptVariableStack::SetVariable(int id, int typeId, const T& v) {
  using Bytes = QScriptValueBytes<T>;
  const QScriptVariable* r = FindTyped(id, typeId, Bytes::kSize, Bytes::kDestroy);
  if (!r) return false;
  if (currentSection == 2 && shared) return shared->SetVariable(typeId, id, v, true);
  Bytes::Overwrite(data.get() + r->offset, v);
  return true;
}
