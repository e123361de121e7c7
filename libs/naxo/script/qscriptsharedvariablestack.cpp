/*
 * Looks up, removes and unmarks shared variables and destroys the values still held at the end.
 * FindVariable leaves its hit in currentRecord, which the set, get and remove calls then use as an
 * index.
 */
#include "naxo/script/qscriptsharedvariablestack.h"

QScriptSharedVariableStack::~QScriptSharedVariableStack() {
  for (QScriptSharedVariable& r : records)
    if (r.destroy) r.destroy(data.get() + r.offset);
}

bool QScriptSharedVariableStack::FindVariable(int id) {
  for (int i = 0; i < static_cast<int>(records.size()); i++) {
    if (records[i].id == id) {
      currentRecord = i;
      return true;
    }
  }
  return false;
}

bool QScriptSharedVariableStack::RemoveVariable(int typeId, int id) {
  if (!FindVariable(id)) return false;
  QScriptSharedVariable& r = records[currentRecord];
  if (r.typeId != typeId) {
    qwarn("Value type mismatch in shared variable stack. Aborting remove.");
    return false;
  }
  if (r.destroy) r.destroy(data.get() + r.offset);
  records.erase(records.begin() + currentRecord);
  currentRecord = -1;
  // Other records keep their offsets, so the byte count can restart only when none is left.
  if (records.empty()) usedBytes = 0;
  return true;
}

int QScriptSharedVariableStack::ClearChanged() {
  changed = 0;
  for (QScriptSharedVariable& r : records)
    r.changed = false;
  return static_cast<int>(records.size());
}
