/*
 * Deletes a shader only through the object whose OWNS_SHADER bit is set.
 */
#include "zq/shader/dworldobject.h"

#include "zq/shader/dshader.h"

DWorldObject::~DWorldObject() {
  if (ownership & OWNS_SHADER) delete shader;
  shader = nullptr;
}
