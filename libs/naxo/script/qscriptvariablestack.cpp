/*
 * Finds, removes and lists the variables of a machine, whose records lie in three sections while
 * their values share one byte block. FindVariable leaves its hit in currentSection and
 * currentRecord, and the typed access, type query and removal read it from there. Locks hide older
 * scope variables from lookup without removing them.
 */
#include "naxo/script/qscriptvariablestack.h"

#include "naxo/script/qscripttypeid.h"

// Strings are held through owned pointers, so they must be deleted one by one; plain values have a
// null destroy.
QScriptVariableStack::~QScriptVariableStack() {
  for (auto& section : sections)
    for (QScriptVariable& r : section)
      if (r.destroy) r.destroy(data.get() + r.offset);
}

// Searches visible scope variables first, then globals, then shared proxies, so a scope variable
// hides a global with the same id. Within a section the oldest visible record wins. A miss leaves
// the cursor at its former place.
bool QScriptVariableStack::FindVariable(int id) {
  const int from = locks.empty() ? 0 : locks.back();
  for (int s = 0; s < kSections; s++) {
    const int n = static_cast<int>(sections[s].size());
    for (int i = s == 0 ? from : 0; i < n; i++) {
      if (sections[s][i].id == id) {
        currentSection = s;
        currentRecord = i;
        return true;
      }
    }
  }
  return false;
}

const QScriptVariable* QScriptVariableStack::FindTyped(int id, int typeId, int size,
                                                       QScriptDestroyFn destroy) {
  if (!FindVariable(id)) return nullptr;
  const QScriptVariable& r = sections[currentSection][currentRecord];
  // Size and destroy function must match as well as the type id, because the caller copies the raw
  // bytes as its own T. The returned pointer holds only until the section's records change.
  if (r.typeId != typeId || r.size != size || r.destroy != destroy) {
    qwarn("QScriptVariableStack: variable %d is of type %d, not %d.", id, r.typeId, typeId);
    return nullptr;
  }
  return &r;
}

int QScriptVariableStack::GetVariableType(int id) {
  return FindVariable(id) ? sections[currentSection][currentRecord].typeId : QSCRIPT_TYPE_NONE;
}

void QScriptVariableStack::Erase(int section, int index) {
  QScriptVariable r = sections[section][index];
  if (r.destroy) r.destroy(data.get() + r.offset);
  // Bytes are given back only at the end of the block. With two 4-byte values, removing the second
  // lowers usedBytes from 8 to 4, while removing the first leaves it at 8.
  if (r.offset + r.size == usedBytes) {
    usedBytes -= r.size;
  } else {
    qwarn(
        "QScriptVariableStack::RemoveStackSection: removed variable that is not in top of "
        "stack, unwanted behaviour.");
  }
  sections[section].erase(sections[section].begin() + index);
  // The removal shifts later records, so the old index no longer names the same variable.
  currentRecord = -1;
}

bool QScriptVariableStack::RemoveStackSection(int id) {
  if (!FindVariable(id)) return false;
  const QScriptVariable& r = sections[currentSection][currentRecord];
  // The shared store is told before Erase, which invalidates the reference r.
  if (currentSection == 2 && shared) shared->RemoveVariable(r.typeId, id);
  Erase(currentSection, currentRecord);
  return true;
}

// Records the current count as the first visible index: with 3 scope variables, indexes 0 to 2 are
// hidden until Unlock. Unlock removes no variables.
void QScriptVariableStack::Lock() {
  locks.push_back(static_cast<int>(sections[0].size()));
}

void QScriptVariableStack::Unlock() {
  if (!locks.empty()) locks.pop_back();
}

int QScriptVariableStack::GetRecordCount(int section) const {
  return section < 0 || section >= kSections ? 0 : static_cast<int>(sections[section].size());
}

int QScriptVariableStack::GetRecordCount() const {
  return GetRecordCount(0) + GetRecordCount(1) + GetRecordCount(2);
}

bool QScriptVariableStack::GetNewest(int* id, int* typeId) const {
  const QScriptVariable* best = nullptr;
  for (const auto& section : sections)
    for (const QScriptVariable& r : section)
      if (!best || r.offset >= best->offset) best = &r;
  if (!best) return false;
  *id = best->id;
  *typeId = best->typeId;
  return true;
}

// Unlike RemoveStackSection, this does not notify the shared store. It does nothing when there are
// no records.
void QScriptVariableStack::DropNewest() {
  int bestSection = -1;
  int bestIndex = -1;
  for (int s = 0; s < kSections; s++)
    for (int i = 0; i < static_cast<int>(sections[s].size()); i++)
      if (bestSection < 0 || sections[s][i].offset >= sections[bestSection][bestIndex].offset) {
        bestSection = s;
        bestIndex = i;
      }
  if (bestSection >= 0) Erase(bestSection, bestIndex);
}

namespace {

void DumpRecord(const char* prefix, const QScriptVariable& r, const unsigned char* at) {
  // Size and destroy are checked along with the type id, so bytes stored in another form are
  // printed as an address instead of being misread.
  if (r.typeId == QSCRIPT_TYPE_INT && r.destroy == nullptr && r.size == 4) {
    int v;
    QScriptValueBytes<int>::Load(at, &v);
    qdbg("%s %d\n", prefix, v);
  } else if (r.typeId == QSCRIPT_TYPE_FLOAT && r.destroy == nullptr && r.size == 4) {
    float v;
    QScriptValueBytes<float>::Load(at, &v);
    qdbg("%s %f\n", prefix, static_cast<double>(v));
  } else if (r.typeId == QSCRIPT_TYPE_STRING && r.destroy != nullptr) {
    qdbg("%s %s\n", prefix, QScriptValueBytes<qstring>::Held(at)->cstr());
  } else {
    qdbg("%s %p\n", prefix, static_cast<const void*>(at));
  }
}

}  // namespace

// Walks the records directly, so the lookup cursor stays where it was.
void QScriptVariableStack::Dump() const {
  qdbg("-- Vars --\n");
  for (const QScriptVariable& r : sections[1])
    DumpRecord("g", r, data.get() + r.offset);
  for (const QScriptVariable& r : sections[0])
    DumpRecord("s", r, data.get() + r.offset);
  qdbg("shared\n");
  for (const QScriptVariable& r : sections[2])
    DumpRecord("s", r, data.get() + r.offset);
  qdbg("-- Vars end --\n");
  qdbg("-- VarLocks --\n");
  for (int i = 0; i < static_cast<int>(locks.size()); i++)
    qdbg("%d %d\n", i, locks[i]);
  qdbg("-- VarLocksEnd --\n\n");
}
