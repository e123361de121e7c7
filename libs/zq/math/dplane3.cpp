/*
 * Prints a plane through qdbg, with its label in brackets last.
 */
#include "zq/math/dplane3.h"

#include "naxo/core/qdebug.h"

void DPlane3::DbgPrint(const char* name) const {
  qdbg("DPlane3: normal(%8.2f,%8.2f,%8.2f), distance %8.2f [%s]\n", normal.x, normal.y, normal.z,
       distance, name);
}
