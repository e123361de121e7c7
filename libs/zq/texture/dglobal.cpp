/*
 * Builds the process-wide library object on first request, hands out the same pointer afterwards
 * and tears it down on demand. The constructor fills the texture defaults and then makes the owned
 * helpers, some through hook tables supplied by other libraries. Teardown runs through
 * ReleaseMembers, and a small table translates GL filter values to names and back.
 */
#include "zq/texture/dglobal.h"

#include <GL/gl.h>

#include <cstring>

#include "naxo/app/qapp.h"
#include "naxo/core/qdebug.h"
#include "zq/texture/dtexturemanager.h"
#include "zq/texture/dtexturepool.h"
#include "zq/texture/zqmodelhooks.h"
#include "zq/texture/zqprogramhooks.h"

namespace {

DGlobal* dglobal = nullptr;

struct FilterName {
  int value;
  const char* name;
};
constexpr FilterName kFilters[] = {
    {GL_NEAREST, "GL_NEAREST"},
    {GL_LINEAR, "GL_LINEAR"},
    {GL_NEAREST_MIPMAP_NEAREST, "GL_NEAREST_MIPMAP_NEAREST"},
    {GL_LINEAR_MIPMAP_NEAREST, "GL_LINEAR_MIPMAP_NEAREST"},
    {GL_NEAREST_MIPMAP_LINEAR, "GL_NEAREST_MIPMAP_LINEAR"},
    {GL_LINEAR_MIPMAP_LINEAR, "GL_LINEAR_MIPMAP_LINEAR"},
};

}  // namespace

DGlobal::DGlobal()
    : textureDefaults{GL_LINEAR,
                      GL_LINEAR,
                      {GL_CLAMP, GL_CLAMP, GL_CLAMP, GL_CLAMP},
                      GL_REPLACE,
                      kDefaultMaxTextureSize,
                      kDefaultMaxTextureSize,
                      1,
                      1.0f,
                      1.0f,
                      {0.0f, 0.0f, 0.0f, 0.0f},
                      LIB_LOAD_TEXTURES | LIB_GPU_PROGRAMS} {
  const DProgramHooks& programs = zqGetProgramHooks();
  texturePool = new DTexturePool();
  textureManager = new DTextureManager();
  geodeManager = zqCreateGeodeManager();
  // A null hook leaves the member at its null default, so users of gpuShaderManager and batch must
  // allow for null.
  if (programs.createGPUShaderManager) gpuShaderManager = programs.createGPUShaderManager();
  shaderPath = new QPath();
  if (programs.createBatch) batch = programs.createBatch();
  flags |= USE_TEXTURE_POOL;
}

DGlobal::~DGlobal() {
  ReleaseMembers();
}

void DGlobal::ReleaseMembers() {
  delete texturePool;
  texturePool = nullptr;
  delete textureManager;
  textureManager = nullptr;
  zqDestroyGeodeManager(geodeManager);
  geodeManager = nullptr;
  // Only the library that made them can delete them; without its hooks they
  // cannot have been made here.
  const DProgramHooks& programs = zqGetProgramHooks();
  if (gpuShaderManager && programs.destroyGPUShaderManager)
    programs.destroyGPUShaderManager(gpuShaderManager);
  gpuShaderManager = nullptr;
  delete shaderPath;
  shaderPath = nullptr;
  if (batch && programs.destroyBatch) programs.destroyBatch(batch);
  batch = nullptr;
  searchPath.Clear();
}

const char* DGlobal::FilterN2S(int filter) {
  for (const FilterName& f : kFilters) {
    if (f.value == filter) return f.name;
  }
  qwarn("DGlobal::FilterN2S(%d) unknown", filter);
  return "???";
}

int DGlobal::FilterS2N(const char* name) {
  if (name) {
    for (const FilterName& f : kFilters) {
      if (std::strcmp(f.name, name) == 0) return f.value;
    }
  }
  qwarn("DGlobal::FilterS2N(%s) unknown", name ? name : "(null)");
  return GL_NEAREST;
}

void DGlobal::EnableGPUPrograms(bool on) {
  if (on)
    textureDefaults.libFlags |= LIB_GPU_PROGRAMS;
  else
    textureDefaults.libFlags &= ~LIB_GPU_PROGRAMS;
}

void zqDestroyDGlobal() {
  // The pointer is cleared only after the destructor ends, so a zqGetDGlobal call during teardown
  // gets the dying object, not a new one.
  delete dglobal;
  dglobal = nullptr;
}

DGlobal* zqGetDGlobal() {
  if (dglobal) return dglobal;
  // The pointer is still null while the constructor runs, so nothing called from there may call
  // zqGetDGlobal: it would start a second construction.
  dglobal = new DGlobal();
  // Registration happens only on creation. An application object that appears later is not
  // noticed, because later calls return at the top.
  if (QApp* app = QCurrentApp()) {
    app->AddCleanupProc(zqDestroyDGlobal);
  } else {
    qwarn("zqGetDGlobal(); no 'app' yet, so cleanup of dglobal won't be called -> memory leak");
  }
  return dglobal;
}
