/*
 * Passes shader queries on to one process-wide set of hooks. Each function tests its arguments and
 * its own hook first, so a partly filled set works too.
 */
#include "zq/texture/zqshaderhooks.h"

namespace {
DShaderHooks hooks;
}  // namespace

void zqSetShaderHooks(const DShaderHooks& h) {
  hooks = h;
}

DShader* zqFindWorldShader(const DWorld* world, const char* name) {
  if (!world || !name || !hooks.findShader) return nullptr;
  return hooks.findShader(world, name);
}

DTexture* zqShaderFirstTexture(const DShader* shader) {
  if (!shader || !hooks.firstTexture) return nullptr;
  return hooks.firstTexture(shader);
}

int zqShaderFlags(const DShader* shader) {
  if (!shader || !hooks.shaderFlags) return 0;
  return hooks.shaderFlags(shader);
}
