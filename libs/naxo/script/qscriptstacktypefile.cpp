/*
 * Maps the integer handles that scripts hold to open files and counts the variables that hold each
 * one. A file starts uncounted in Open, gains a reference when Assign stores its handle, and is
 * closed by Release once the last one is gone.
 */
#include "naxo/script/qscriptstacktypefile.h"

#include "naxo/core/qdebug.h"

bool QScriptStackTypeFile::KillVar(int id) {
  if (!vars || vars->GetVariableType(id) != typeId) return false;
  int handle = 0;
  if (!vars->GetVariable(id, typeId, &handle)) return false;
  Release(handle);
  return vars->RemoveStackSection(id);
}

bool QScriptStackTypeFile::PopCondition(bool* out) {
  if (!Pop()) return false;
  *out = value != 0;
  return true;
}

bool QScriptStackTypeFile::Assign(int id) {
  if (!Bound() || stack->GetTop() != typeId) return false;
  int old = 0;
  if (!vars->GetVariable(id, typeId, &old)) return false;
  if (!stack->Pop(typeId, &value)) return false;
  // Storing the handle a variable already holds changes no count.
  if (value != old) {
    auto it = files.find(value);
    if (it != files.end()) it->second.refs++;
    Release(old);
  }
  return StoreAndPush(id);
}

// At 64 files, the unreferenced one with the lowest handle is closed and the loop then stops
// closing, as the size test fails; below 64, unreferenced files stay open.
int QScriptStackTypeFile::Open(const qstring& path) {
  // Files that no variable took are closed first; they can no longer be reached by a well-formed
  // script, and they would fill the table.
  for (auto it = files.begin(); it != files.end();)
    it = it->second.refs <= 0 && static_cast<int>(files.size()) >= kMaxOpenFiles ? files.erase(it)
                                                                                 : ++it;
  if (static_cast<int>(files.size()) >= kMaxOpenFiles) {
    qwarn("QScriptStackTypeFile::Open: more than %d files open; \"%s\" refused.", kMaxOpenFiles,
          path.cstr());
    return 0;
  }
  Held held;
  held.file = std::make_unique<QScriptFile>();
  held.file->Open(base, path.cstr());
  const int handle = nextHandle;
  // 0 means no file, so the handle after 2147483647 is 1.
  nextHandle = nextHandle == 0x7fffffff ? 1 : nextHandle + 1;
  files[handle] = std::move(held);
  return handle;
}

QScriptFile* QScriptStackTypeFile::Get(int handle) {
  auto it = files.find(handle);
  return it == files.end() ? nullptr : it->second.file.get();
}

void QScriptStackTypeFile::Release(int handle) {
  auto it = files.find(handle);
  if (it == files.end()) return;
  if (--it->second.refs <= 0) files.erase(it);
}
