#include "zq/model/dgeodemanager.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "naxo/core/qarchive.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "zq/model/dgeode.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/zqmodelhooks.h"

namespace {

DModelHooks ModelHooks() {
  DModelHooks hooks;
  hooks.createGeodeManager = []() { return new DGeodeManager(); };
  hooks.destroyGeodeManager = [](DGeodeManager* manager) { delete manager; };
  return hooks;
}

// Registered before main in every program that links the model manager, so
// that the library global makes its manager when it is made.
[[maybe_unused]] const bool hooksRegistered = (zqSetModelHooks(ModelHooks()), true);

}  // namespace

DGeodeManager* zqGetGeodeManager() {
  DGlobal* global = zqGetDGlobal();
  if (!global->geodeManager) {
    zqSetModelHooks(ModelHooks());
    global->geodeManager = zqCreateGeodeManager();
  }
  return global->geodeManager;
}

void* DGeodeManager::MakeObject(const char* path) {
  if (!path) return nullptr;
  auto file = std::make_unique<QFile>(path, QFile::READ);
  if (!file->IsOpen()) {
    file.reset();
    if (!archive) return nullptr;
    // Members are named as in their folder: a path under the folder the
    // archive stands for is looked up by the rest of it.
    const char* memberName = path;
    QFile* member = archive->OpenMember(memberName);
    const size_t prefixLength = std::strlen(archivePrefix.cstr());
    if (!member && prefixLength > 0 &&
        std::strncmp(path, archivePrefix.cstr(), prefixLength) == 0 &&
        (path[prefixLength] == '/' || path[prefixLength] == '\\')) {
      memberName = path + prefixLength + 1;
      member = archive->OpenMember(memberName);
    }
    if (!member) return nullptr;
    if (archivePrefix.IsNotEmpty()) {
      char fullName[1024];
      std::snprintf(fullName, sizeof fullName, "%s/%s", archivePrefix.cstr(), memberName);
      member->SetName(fullName);
    }
    file.reset(member);
  }
  auto* geode = new DGeode(path);
  // Textures missing on disk are looked for in the folder's archive as well.
  geode->SetArchive(archive, archivePrefix.cstr());
  const bool ok = geode->ImportDOF(file.get());
  geode->SetArchive(nullptr, nullptr);
  file.reset();
  if (!ok) {
    delete geode;
    return nullptr;
  }
  return geode;
}

void DGeodeManager::DestroyObject(void* object) {
  delete static_cast<DGeode*>(object);
}

void DGeodeManager::DbgPrint(const char* label) {
  qdbg("DGeodeManager (%s); %d potential geodes\n", label ? label : "", GetCount());
  for (int ref = 1; ref <= GetCount(); ref++) {
    auto* geode = static_cast<DGeode*>(GetObject(ref));
    if (!geode) continue;
    qdbg("  geode[%d]=%p: '%s' (refCount %d)\n", ref - 1, static_cast<void*>(geode),
         geode->GetName(), QObjectManager::GetGeode(ref));
  }
}

DGeode* DGeodeManager::GetGeode(int ref) const {
  if (ref <= 0) {
    qerr("DGeodeManager:GetGeode(ref %d) out of range", ref);
    return nullptr;
  }
  return static_cast<DGeode*>(GetObject(ref));
}

void DGeodeManager::SetArchive(QArchive* a, const char* prefix) {
  archive = a;
  archivePrefix = a && prefix ? prefix : "";
}
