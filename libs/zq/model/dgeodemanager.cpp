#include "zq/model/dgeodemanager.h"

#include <cstdio>
#include <memory>

#include "naxo/core/qarchive.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "zq/model/dgeode.h"

void* DGeodeManager::MakeObject(const char* path) {
  if (!path) return nullptr;
  auto file = std::make_unique<QFile>(path, QFile::READ);
  if (!file->IsOpen()) {
    file.reset();
    if (!archive) return nullptr;
    QFile* member = archive->OpenMember(path);
    if (!member) return nullptr;
    if (archivePrefix.IsNotEmpty()) {
      char memberName[1024];
      std::snprintf(memberName, sizeof memberName, "%s/%s", archivePrefix.cstr(), path);
      member->SetName(memberName);
    }
    file.reset(member);
  }
  auto* geode = new DGeode(path);
  const bool ok = geode->ImportDOF(file.get());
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
