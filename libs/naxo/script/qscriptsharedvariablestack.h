// The variables that all scripts of one host share and that the host sends to the other
// machines of a multiview set-up. Values of removed variables are not reused until the last
// one goes; a changed flag per record tells the host what to send.
#pragma once

#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/script/qscriptstackbase.h"
#include "naxo/script/qscriptvaluebytes.h"

struct QScriptSharedVariable {
  int size = 0;
  int offset = 0;
  int typeId = 0;
  int id = 0;
  bool changed = false;
  QScriptDestroyFn destroy = nullptr;
};

class QScriptSharedVariableStack : public QScriptStackBase {
 public:
  QScriptSharedVariableStack() { records.reserve(100); }
  ~QScriptSharedVariableStack() override;

  bool FindVariable(int id);
  template <class T>
  bool SetVariable(int typeId, int id, const T& v, bool mark);
  template <class T>
  bool GetVariable(int typeId, int id, T* out);
  bool RemoveVariable(int typeId, int id);
  // Clears every changed flag; the number of records.
  int ClearChanged();
  int IsChanged() const { return changed; }
  const std::vector<QScriptSharedVariable>& GetRecords() const { return records; }

 private:
  std::vector<QScriptSharedVariable> records;
  int currentRecord = -1;
  int changed = 0;
};

template <class T>
bool QScriptSharedVariableStack::SetVariable(int typeId, int id, const T& v, bool mark) {
  using Bytes = QScriptValueBytes<T>;
  if (!CheckStackSize(Bytes::kSize)) return false;
  if (FindVariable(id)) {
    QScriptSharedVariable& r = records[currentRecord];
    if (r.typeId != typeId || r.size != Bytes::kSize || r.destroy != Bytes::kDestroy) {
      qwarn("Value type mismatch in shared variable stack. Aborting set.");
      return false;
    }
    Bytes::Overwrite(data.get() + r.offset, v);
  } else {
    QScriptSharedVariable r;
    r.size = Bytes::kSize;
    r.offset = usedBytes;
    r.typeId = typeId;
    r.id = id;
    r.destroy = Bytes::kDestroy;
    Bytes::Store(data.get() + r.offset, v);
    usedBytes += r.size;
    records.push_back(r);
    currentRecord = static_cast<int>(records.size()) - 1;
  }
  if (mark) {
    records[currentRecord].changed = true;
    changed = 1;
  }
  return true;
}

template <class T>
bool QScriptSharedVariableStack::GetVariable(int typeId, int id, T* out) {
  using Bytes = QScriptValueBytes<T>;
  if (!FindVariable(id)) return false;
  const QScriptSharedVariable& r = records[currentRecord];
  if (r.typeId != typeId || r.size != Bytes::kSize || r.destroy != Bytes::kDestroy) {
    qwarn("Value type mismatch in shared variable stack. Aborting stackpush.");
    return false;
  }
  Bytes::Load(data.get() + r.offset, out);
  return true;
}
