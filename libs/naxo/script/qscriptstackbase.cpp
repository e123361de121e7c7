/*
 * Allocates the zeroed block the stacks write into and checks whether a size still fits; filling
 * it to exactly 64000 bytes passes.
 */
#include "naxo/script/qscriptstackbase.h"

#include "naxo/core/qdebug.h"

QScriptStackBase::QScriptStackBase(int bytes) : capacity(bytes), data(new unsigned char[bytes]()) {}

QScriptStackBase::~QScriptStackBase() = default;

bool QScriptStackBase::CheckStackSize(int more) const {
  if (more < 0 || usedBytes + more > kBlockBytes) {
    qwarn("QScriptStackBase::CheckStackSize Maximum stack size reached (size: %d MAX: %d bytes).",
          usedBytes + more, kBlockBytes);
    return false;
  }
  return true;
}
