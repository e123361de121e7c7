/*
 * Frees the caller block with its triangle; the vertices are left alone.
 */
#include "zq/model/daabbpoly.h"

#include "naxo/core/qmemory.h"

DAABBPoly::~DAABBPoly() {
  if (data) qfree(data);
}
