// DGPUShaderManager: the shared cache of GPU programs named by shader files.
// It owns the program context and the stage profiles, compiles each file once,
// hands out refs (0 = none), binds and unbinds programs for the renderer and
// recompiles every program in place on request. The simulator configuration
// makes no programs: every load gives ref 0. Reached through
// zqGetGPUShaderManager; rendering thread with the GL context current.
#pragma once

#include "naxo/core/qobjectmanager.h"
#include "naxo/core/qstring.h"
#include "zq/texture/zqbuild.h"

class DGPUShader;
struct GpContext;

class DGPUShaderManager : public QObjectManager {
 public:
  enum { INIT_DONE = 0x1 };

  explicit DGPUShaderManager(ZQBuild build = ZQBuild::Editor);
  ~DGPUShaderManager() override;

  void Init();
  int LoadVertexShader(const char* fileName);
  int LoadFragmentShader(const char* fileName);
  int LoadGeometryShader(const char* fileName);
  // Null (with a warning) for a ref that holds no program.
  DGPUShader* GetGPUShader(int ref) const;
  void Bind(int ref);
  void Unbind(int ref);
  void DisableProfiles();
  void ReloadAll();

  void ResolveName(qstring* name) override;
  void* MakeObject(const char* name) override;
  void DestroyObject(void* object) override;
  void DbgPrint(const char* label) override;

  // Takes the pending program error: reports "label: error" and, for a
  // compile error with a context, the compiler listing. Text (when given)
  // receives the error and listing. True when there was an error.
  static bool CheckError(const char* label, qstring* text, GpContext* context);

  void SetCompileArgs(const char* args) { compileArgs = args ? args : ""; }
  const qstring& GetCompileArgs() const { return compileArgs; }
  ZQBuild GetBuild() const { return build; }
  // Programs alive now (slots with references).
  int GetProgramCount() const;
  int GetInitFlags() const { return initFlags; }
  GpContext* GetContext() const { return context; }

 private:
  int Load(int kind, const char* fileName);

  int initFlags = 0;
  qstring compileArgs;
  int loadKind = 0;
  GpContext* context = nullptr;
  int profiles[3] = {};  // vertex, fragment, geometry
  ZQBuild build;
};

// The manager of the library global, in the build of the process
// (zqGetBuild); one of the other build is replaced while it holds nothing.
DGPUShaderManager* zqGetGPUShaderManager();
// Deletes the library global's manager; the program calls it before it
// destroys the OpenGL context.
void zqDestroyGPUShaderManager();
