/*
 * Keeps the two vector methods that log, so dvector3.h need not include qdebug.h.
 */
#include "zq/math/dvector3.h"

#include "naxo/core/qdebug.h"

DVector3& DVector3::operator=(dfloat) {
  qwarn("DVector3 assign to dfloat is undefined\n");
  return *this;
}

void DVector3::DbgPrint(const char* name) const {
  qdbg("( %.3f, %.3f, %.3f ) [%s]\n", x, y, z, name);
}
