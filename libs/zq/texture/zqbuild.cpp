/*
 * Keeps one process-wide build value, Editor until zqSetBuild replaces it.
 */
#include "zq/texture/zqbuild.h"

namespace {
ZQBuild build = ZQBuild::Editor;
}  // namespace

void zqSetBuild(ZQBuild b) {
  build = b;
}

ZQBuild zqGetBuild() {
  return build;
}
