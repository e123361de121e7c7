/*
 * Caches GPU programs by file name and hands out refs, where 0 stands for no program. A load call
 * notes the stage and goes through the base class's Attach; MakeObject then compiles the file in
 * the program context that Init sets up on first use. Bind, Unbind and ReloadAll work on those
 * refs and do nothing without a context. The accessor at the end keeps the one manager in the
 * library global, matched to the build of the process where possible; it has to be destroyed while
 * the OpenGL context still exists.
 */
#include "zq/shader/dgpushadermanager.h"

#include "naxo/core/qdebug.h"
#include "naxo/core/qpath.h"
#include "platform/gpuprog/gpuprog.h"
#include "zq/shader/dbatch.h"
#include "zq/shader/dgpushader.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/zqprogramhooks.h"

namespace {

// The manager creator reads zqGetBuild when it runs, not when the table is registered, so a
// manager gets the build the program has chosen by then.
DProgramHooks ProgramHooks() {
  DProgramHooks hooks;
  hooks.createGPUShaderManager = []() { return new DGPUShaderManager(zqGetBuild()); };
  hooks.destroyGPUShaderManager = [](DGPUShaderManager* manager) { delete manager; };
  hooks.createBatch = []() { return new DBatch(); };
  hooks.destroyBatch = [](DBatch* batch) { delete batch; };
  return hooks;
}

// Registered before main in every program that links the GPU program
// manager, so that the library global makes its manager and batch with it.
[[maybe_unused]] const bool hooksRegistered = (zqSetProgramHooks(ProgramHooks()), true);

}  // namespace

DGPUShaderManager::DGPUShaderManager(ZQBuild b) : compileArgs("-DCSM"), build(b) {
  if (build == ZQBuild::Simulator) compileArgs = "";
  gpGLSetDebugMode(false);
}

DGPUShaderManager::~DGPUShaderManager() {
  // Programs still referenced die with the context; their slots keep the
  // stale objects, which nobody may use any more.
  if (context) gpDestroyContext(context);
  context = nullptr;
}

// Callers run this right after a library call, so that the error is logged under the matching
// label. Text stays untouched when there is no error.
bool DGPUShaderManager::CheckError(const char* label, qstring* text, GpContext* ctx) {
  GpError error = gpGetError();
  if (error == GP_NO_ERROR) return false;
  const char* errorText = gpGetErrorString(error);
  if (!label) label = "";
  if (text) *text = errorText;
  qwarn("%s: %s", label, errorText);
  if (error == GP_COMPILER_ERROR && ctx) {
    const char* listing = gpGetLastListing(ctx);
    if (text) {
      *text += "\n";
      *text += listing;
    }
    qwarn("  %s", listing);
  }
  return true;
}

void DGPUShaderManager::Init() {
  if (build == ZQBuild::Simulator) {
    initFlags |= INIT_DONE;
    return;
  }
  // A second run would replace the context while existing programs still belong to the first one.
  if (context) {
    qerr("DGPUShaderManager:Init() called twice");
    return;
  }
  context = gpCreateContext();
  CheckError("CreateContext", nullptr, nullptr);
  // The order matches KIND_VERTEX, KIND_FRAGMENT and KIND_GEOMETRY (0, 1, 2), so a program kind
  // can serve as index into profiles.
  static constexpr GpProfileClass kClasses[3] = {GP_GL_VERTEX, GP_GL_FRAGMENT, GP_GL_GEOMETRY};
  for (int i = 0; i < 3; i++) {
    GpProfile p = gpGLGetLatestProfile(kClasses[i]);
    gpGLSetOptimalOptions(p);
    profiles[i] = p;
  }
  gpGetError();  // an unknown stage is reported when a program asks for it
  // Set even when gpCreateContext gave null, so MakeObject does not try again on each load but
  // warns and fails.
  initFlags |= INIT_DONE;
}

int DGPUShaderManager::Load(int kind, const char* fileName) {
  // Attach is given just a name, so the stage reaches MakeObject through loadKind and has to be
  // stored first.
  loadKind = kind;
  return Attach(fileName);
}

int DGPUShaderManager::LoadVertexShader(const char* fileName) {
  return Load(DGPUShader::KIND_VERTEX, fileName);
}

int DGPUShaderManager::LoadFragmentShader(const char* fileName) {
  return Load(DGPUShader::KIND_FRAGMENT, fileName);
}

int DGPUShaderManager::LoadGeometryShader(const char* fileName) {
  return Load(DGPUShader::KIND_GEOMETRY, fileName);
}

DGPUShader* DGPUShaderManager::GetGPUShader(int ref) const {
  DGPUShader* shader = ref >= 1 ? static_cast<DGPUShader*>(GetObject(ref)) : nullptr;
  if (!shader) qwarn("DGPUShaderManager:GetGPUShader(ref=%d) out of range", ref);
  return shader;
}

void DGPUShaderManager::Bind(int ref) {
  // Refs of freed slots are refused rather than followed.
  DGPUShader* shader = ref >= 1 ? static_cast<DGPUShader*>(GetObject(ref)) : nullptr;
  // Ref 0 is the normal value for a surface without a program of this stage. GetGPUShader would
  // log a warning for it, so the lookup is done silently here.
  if (!shader || !shader->GetProgram() || !context) return;
  // The geometry output limit is declared in the GLSL source on this
  // platform (layout max_vertices), so nothing is handed over here.
  gpGLEnableProfile(context, gpGetProgramProfile(shader->GetProgram()));
  gpGLBindProgram(shader->GetProgram());
  CheckError(shader->GetName(), nullptr, nullptr);
}

void DGPUShaderManager::Unbind(int ref) {
  DGPUShader* shader = ref >= 1 ? static_cast<DGPUShader*>(GetObject(ref)) : nullptr;
  if (!shader || !shader->GetProgram() || !context) return;
  // This turns off the whole stage profile, not just this program.
  gpGLDisableProfile(context, gpGetProgramProfile(shader->GetProgram()));
  CheckError(shader->GetName(), nullptr, nullptr);
}

void DGPUShaderManager::DisableProfiles() {
  if (build == ZQBuild::Simulator || !context) return;
  for (int p : profiles) {
    if (p != GP_PROFILE_UNKNOWN) gpGLDisableProfile(context, static_cast<GpProfile>(p));
  }
}

void DGPUShaderManager::ReloadAll() {
  if (build == ZQBuild::Simulator || !context) return;
  // Refs start at 1 and run up to GetCount inclusive. Each shader object is recompiled in its
  // slot, so refs held by DShader objects remain valid.
  for (int ref = 1; ref <= GetCount(); ref++) {
    DGPUShader* shader = static_cast<DGPUShader*>(GetObject(ref));
    if (!shader) continue;
    qstring name(shader->GetName());
    // The stored name is the path settled in MakeObject, so it serves as both file name and path.
    // The kind comes from the shader because loadKind belongs to the latest load.
    if (!shader->LoadAndCreateFromFile(name.cstr(), name.cstr(), context, GP_SOURCE, profiles,
                                       shader->GetKind(), compileArgs.cstr())) {
      qwarn("DGPUShaderManager:ReloadAll(); '%s' has no program left", name.cstr());
    }
  }
}

void DGPUShaderManager::ResolveName(qstring* name) {
  if (!name) return;
  qstring found;
  if (zqGetDGlobal()->searchPath.FindFile(name->cstr(), &found)) *name = found;
}

void* DGPUShaderManager::MakeObject(const char* name) {
  if (!(initFlags & INIT_DONE)) Init();
  if (build == ZQBuild::Simulator) {
    qerr("DGPUShaderManager:MakeObject(%s) called in non-Cg version - will not work", name);
    return nullptr;
  }
  if (!context) {
    qwarn("DGPUShaderManager:MakeObject(%s); no GPU program support", name);
    return nullptr;
  }
  DGPUShader* shader = new DGPUShader();
  qstring path(name);
  QPath* shaderPath = zqGetDGlobal()->shaderPath;
  qstring found;
  if (shaderPath && shaderPath->FindFile(name, &found)) path = found;
  shader->SetName(path.cstr());
  if (!shader->LoadAndCreateFromFile(name, path.cstr(), context, GP_SOURCE, profiles, loadKind,
                                     compileArgs.cstr())) {
    // Nothing else refers to the new shader yet, so a failed compile frees it here and null
    // reports the failure.
    delete shader;
    return nullptr;
  }
  return shader;
}

void DGPUShaderManager::DestroyObject(void* object) {
  if (!(initFlags & INIT_DONE)) Init();
  delete static_cast<DGPUShader*>(object);
}

void DGPUShaderManager::DbgPrint(const char* label) {
  qdbg("DGPUShaderManager:DbgPrint(%s); %d potential gpu shaders", label ? label : "", GetCount());
  const int live = GetProgramCount();
  for (int ref = 1; ref <= GetCount(); ref++) {
    void* object = GetObject(ref);
    if (!object) continue;
    qdbg("  gpuShader[%d]=%p: '%s' (refCount %d)\n", ref, object,
         static_cast<DGPUShader*>(object)->GetName(), GetGeode(ref));
  }
  if (live)
    qdbg("DGPUShaderManager:DbgPrint(); %d gpu shaders NOT RELEASED", live);
  else
    qdbg("DGPUShaderManager:DbgPrint(); all gpu shaders released");
}

int DGPUShaderManager::GetProgramCount() const {
  int live = 0;
  for (int ref = 1; ref <= GetCount(); ref++) {
    if (GetObject(ref)) live++;
  }
  return live;
}

DGPUShaderManager* zqGetGPUShaderManager() {
  DGlobal* g = zqGetDGlobal();
  // A reference to the global's slot, so the assignments below change the global itself.
  DGPUShaderManager*& manager = g->gpuShaderManager;
  // A manager made before the program chose its build is swapped for one of
  // that build while it holds no programs.
  if (manager && manager->GetBuild() != zqGetBuild()) {
    if (manager->GetProgramCount() == 0) {
      delete manager;
      manager = nullptr;
    } else {
      // Refs held by shaders index this manager's slots, so deleting it now would strand them.
      qwarn("zqGetGPUShaderManager(); %d GPU programs of the other build are loaded; kept",
            manager->GetProgramCount());
    }
  }
  if (!manager) {
    zqSetProgramHooks(ProgramHooks());
    manager = zqGetProgramHooks().createGPUShaderManager();
  }
  return manager;
}

void zqDestroyGPUShaderManager() {
  DGlobal* g = zqGetDGlobal();
  delete g->gpuShaderManager;
  // DShader::ReleasePrograms tests this pointer, so shaders deleted later simply zero their refs.
  g->gpuShaderManager = nullptr;
}
