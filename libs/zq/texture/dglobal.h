// DGlobal: the graphics library's single process-wide object. It holds the
// texture defaults and limits that every texture load reads, the image search
// path, the texture pool and the object managers, and the objects that the
// application registers (scene world, renderer, environment textures). Reached
// through zqGetDGlobal, which creates it and has the application destroy it.
#pragma once

#include "naxo/core/qpath.h"
#include "zq/math/dmatrix4.h"

class DBatch;
class DEnvironmentSource;
class DGPUShaderManager;
class DGeodeManager;
class DTexture;
class DTextureManager;
class DTexturePool;
class DWorld;

// Defaults and limits of new textures, and the library's feature flags.
struct DTextureDefaults {
  int minFilter;
  int magFilter;
  int wrap[4];  // s, t, r, q
  int texEnv;
  int maxWidth;   // largest texture width after loading
  int maxHeight;  // largest texture height after loading
  int reduction;  // divisor of image sizes on loading; 1 = full size
  float maxAnisotropy;
  float lodFactor;  // multiplier of model level-of-detail distances
  float emissionBias[4];
  int libFlags;  // DGlobal::LIB_*
};

class DGlobal {
 public:
  // flags
  enum { USE_TEXTURE_POOL = 0x1 };
  // textureDefaults.libFlags
  enum {
    LIB_LOAD_TEXTURES = 0x2,  // clear: every texture load yields a one-colour stub
    LIB_COMPRESSION = 0x4,    // textures may be stored compressed
    LIB_GPU_PROGRAMS = 0x8,   // shader files may name GPU programs
    LIB_REPORT_MISSING_PROGRAMS = 0x10
  };
  static constexpr int kDefaultMaxTextureSize = 4096;

  DGlobal();
  ~DGlobal();
  DGlobal(const DGlobal&) = delete;
  DGlobal& operator=(const DGlobal&) = delete;

  // Deletes the owned members (pool, managers, shader path, batch) in that
  // order and clears their pointers; safe to call more than once. The
  // destructor calls it.
  void ReleaseMembers();

  // Names of the six GL filter values, and back (exact, case-sensitive).
  static const char* FilterN2S(int filter);
  static int FilterS2N(const char* name);

  void SetEnvironmentMap(DTexture* texture) { environmentMap = texture; }

  // Registration by the world library: the scene's world, the renderer and
  // an environment source. None is owned.
  void SetWorld(DWorld* w) { world = w; }
  DWorld* GetWorld() const { return world; }
  void SetRenderer(DEnvironmentSource* r) { renderer = r; }
  DEnvironmentSource* GetRenderer() const { return renderer; }
  void SetEnvironmentSource(DEnvironmentSource* s) { environmentSource = s; }
  DEnvironmentSource* GetEnvironmentSource() const { return environmentSource; }
  // The scene sets this from its renderer setting before it loads shaders.
  void EnableGPUPrograms(bool on);
  bool AreGPUProgramsEnabled() const { return (textureDefaults.libFlags & LIB_GPU_PROGRAMS) != 0; }

  int flags = 0;
  DTextureDefaults textureDefaults;
  QPath searchPath;
  DTexturePool* texturePool = nullptr;
  DTextureManager* textureManager = nullptr;
  // Owned. Made and deleted through the model library's hooks
  // (zqmodelhooks.h); null until that library is linked in.
  DGeodeManager* geodeManager = nullptr;
  DTexture* environmentMap = nullptr;      // not owned
  DTexture* environmentCubeMap = nullptr;  // not owned
  DTexture* liveEnvironmentMap = nullptr;  // not owned; a cube-map render target
  // Owned, like the batch: made and deleted through the shader library's
  // hooks (zqprogramhooks.h), in the build of the process (zqbuild.h).
  DGPUShaderManager* gpuShaderManager = nullptr;
  QPath* shaderPath = nullptr;
  int sortBase = 0;
  int group = 0;
  int skin = 0;
  DMatrix4 matrix;  // identity; carried for the programs
  DBatch* batch = nullptr;

 private:
  DWorld* world = nullptr;
  DEnvironmentSource* environmentSource = nullptr;
  DEnvironmentSource* renderer = nullptr;
};

// The singleton, created on first use. With an application object, its
// destruction is registered as a cleanup procedure of the application.
DGlobal* zqGetDGlobal();
// Destroys the singleton now (the application's cleanup procedure); the next
// zqGetDGlobal makes a new one.
void zqDestroyDGlobal();
