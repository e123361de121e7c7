#include "naxo/core/qobject.h"

#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"

namespace {
const char kUnnamed[] = "<unnamed_QObject>";
}

// qfree counts down even for null, so only a held name is freed.
QObject::~QObject() {
  if (name) qfree(name);
}

void QObject::DbgPrint() const {
  qdbg("@%p %s (class %s)\n", static_cast<const void*>(this), GetName(), GetClassName());
}

const char* QObject::GetName() const {
  return name ? name : kUnnamed;
}

void QObject::SetName(const char* newName) {
  // Copy before freeing: the new name may be our own.
  char* copy = qstrdup(newName ? newName : "<null-named>");
  if (name) qfree(name);
  name = copy;
}

void QObjectReport(const char* title) {
  qdbg("### QObject report (%s) - QDBG_KEEP_OBJECT_LIST is not on in qobject ###\n",
       title ? title : "-");
}

void QObjectReportNew(const char* title) {
  qdbg("### New QObjects (%s) ###\n", title ? title : "-");
  qdbg("QDBG_KEEP_OBJECT_LIST is not on in qobject, so new QObjects can be listed.\n");
}
