/*
 * Scripts are compiled, loaded, ticked and given shared data here. The constructor fills the
 * binding tables first, and both the compiler and each loaded machine then work from those same
 * tables and one signature. A load puts an entry into an existing group, and RunGroup later
 * resumes, restarts or drops it according to the state its last run returned. Shared variables
 * live outside the groups, so they outlast a change of track scripts, and they travel through a
 * message as self-describing records that the unpacking side feeds back through the same storing
 * path.
 */
#include "sim/console/rscriptmanager.h"

#include <dirent.h>

#include <algorithm>

#include "naxo/app/qfont.h"
#include "naxo/core/qdebug.h"
#include "naxo/net/qnmessage.h"
#include "naxo/script/qscriptcompiler.h"
#include "naxo/script/qscriptexfuncinterpreter.h"
#include "naxo/script/qscriptexfunctable.h"
#include "naxo/script/qscripttypemanager.h"
#include "naxo/script/qscriptvirtualmachine.h"
#include "sim/console/rscriptfunctions.h"
#include "sim/race/rmanager.h"
#include "sim/race/rtime.h"

RScriptPaintContext::RScriptPaintContext() : pending("data/fonts/din14") {}

QFont* RScriptPaintContext::GetFont() {
  if (!font && !pending.empty()) {
    // The copy is needed because SetFont clears pending, which would otherwise empty the very text
    // it is reading. The clearing also means the default font is tried only once: if it cannot be
    // created, later calls return null until a SetFont succeeds.
    const std::string name = pending;
    pending.clear();
    SetFont(name.c_str());
  }
  return font;
}

RScriptPaintContext::~RScriptPaintContext() = default;

// Makes a font current, creating it only when its key is not cached yet. On failure the font set
// before stays current, since the pointer changes only after Create succeeds.
bool RScriptPaintContext::SetFont(const char* name) {
  if (!name) return false;
  pending.clear();
  // The cache key is the bare file name: "data/fonts/din14.dtf" and "data/fonts/din14" both give
  // "din14".
  std::string key = name;
  const size_t slash = key.find_last_of("/\\");
  if (slash != std::string::npos) key = key.substr(slash + 1);
  const size_t dot = key.rfind('.');
  if (dot != std::string::npos) key = key.substr(0, dot);
  auto it = fonts.find(key);
  if (it != fonts.end()) {
    font = it->second.get();
    return true;
  }
  std::string base = name;
  const size_t ext = base.rfind(".dtf");
  if (ext != std::string::npos && ext + 4 == base.size()) base.resize(ext);
  auto f = std::make_unique<QFont>(base.c_str());
  if (!f->Create()) return false;
  font = f.get();
  fonts[key] = std::move(f);
  return true;
}

void RScriptPaintContext::SetColor(float r, float g, float b, float a) {
  // Clamping comes before the cast, so out-of-range input cannot leave 0 to 255. The cast
  // truncates: 0.5 gives 127.5 and is stored as 127.
  auto c = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  color = QColor(c(r), c(g), c(b), c(a));
}

RScriptManager::RScriptManager()
    : functionTable(std::make_unique<QScriptExFuncTable>()),
      functionInterpreter(std::make_unique<QScriptExFuncInterpreter>()),
      typeManager(std::make_unique<QScriptTypeManager>()),
      sharedVariables(std::make_unique<QScriptSharedVariableStack>()) {
  signature.text = kSignature;
  signature.version = kVersion;
  tvRegisterScriptCallbacks(functionTable.get());
  tvRegisterScriptFunctions(functionInterpreter.get());
  tvRegisterScriptTypes(typeManager.get());
  // The compiler keeps to the signature and tables given here, so this comes after they are
  // filled.
  compiler = std::make_unique<QScriptCompiler>(signature, functionInterpreter.get(),
                                               functionTable.get(), typeManager.get());
  // Load refuses a group that does not exist, so group 0 must be there before the first one-shot
  // script.
  AddGroup(0);
  paintContext = std::make_unique<RScriptPaintContext>();
}

RScriptManager::~RScriptManager() {
  RemoveAllScripts();
}

bool RScriptManager::AddGroup(int group) {
  if (groups.count(group)) return false;
  groups[group];
  return true;
}

void RScriptManager::ReportLoadError(const char* path, int state) {
  const char* text = "";
  switch (state) {
    case QSCRIPT_VM_NO_FILE: text = "No file loaded. "; break;
    case QSCRIPT_VM_WRONG_FILE: text = "The file is not a supported script file. "; break;
    case QSCRIPT_VM_OLDER_VERSION:
      text = "The compiled script file is older than the Virtual machine. ";
      break;
    case QSCRIPT_VM_NEWER_VERSION:
      text = "The compiled script file is newer than the Virtual machine. ";
      break;
    case QSCRIPT_VM_FAILED: text = "Runtime error. "; break;
    default: qwarn("Error:"); return;
  }
  qwarn("Error:%s%s", text, path ? path : "");
}

// Returns false for an unknown group or a file the machine does not accept; the entry is added
// only once the machine is ready, so a failed load leaves the group as it was.
bool RScriptManager::Load(int group, const char* path) {
  auto g = groups.find(group);
  if (g == groups.end()) return false;
  auto vm = std::make_unique<QScriptVirtualMachine>(signature, functionTable.get(),
                                                     typeManager.get(), this);
  const int state = vm->Load(path);
  if (state != QSCRIPT_VM_READY) {
    ReportLoadError(path, state);
    return false;
  }
  vm->GetVariableStack()->SetShared(sharedVariables.get());
  vm->SetStepLimit(kStepLimit);
  auto e = std::make_unique<RScriptEntry>();
  e->vm = std::move(vm);
  // Only one-shot scripts are dropped when finished; those of other groups start again on the next
  // tick.
  e->autoDelete = group == 0;
  g->second.push_back(std::move(e));
  return true;
}

// Replaces everything loaded, including waiting one-shot scripts. A missing folder just leaves its
// group empty, and one script that fails to load does not stop the others.
void RScriptManager::LoadTrackScripts(const char* trackFolder) {
  RemoveAllScripts();
  AddGroup(0);
  const std::string base = std::string(trackFolder ? trackFolder : "") + "/scripts";
  for (int group : {1, 2}) {
    AddGroup(group);
    const std::string folder = base + (group == 1 ? "/paint" : "/physics");
    DIR* d = opendir(folder.c_str());
    if (!d) continue;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".rcx") == 0) names.push_back(n);
    }
    closedir(d);
    // readdir promises no order, so sorting by name fixes the load order and with it the order of
    // running.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      const std::string path = folder + "/" + n;
      if (!Load(group, path.c_str())) qlog("Failed to load script '%s'.", path.c_str());
    }
  }
}

void RScriptManager::RunGroup(int group) {
  if (group >= 0 && group < kGroups) runs[group]++;
  auto& list = groups[group];
  RManager* m = RManager::GetInstance();
  // Without a race or its clock, the last known time is kept.
  now = m && m->GetTime() ? m->GetTime()->GetSimTime() : now;
  // The size is read on every pass and the entries are held by pointer, so a script appended to
  // this group during a run leaves e valid and is reached in the same tick.
  for (size_t i = 0; i < list.size();) {
    RScriptEntry* e = list[i].get();
    current = e;
    if (e->state == QSCRIPT_VM_INTERRUPTED) {
      e->interval = now - e->lastRun;
      // The tick that uses up a wait does not run the script yet. With waitMs 100, lastRun 1000
      // and now 1128, the interval is 128 and waitMs becomes -28; the following tick resumes the
      // script.
      if (e->waitMs > 0) {
        e->waitMs -= e->interval;
        e->lastRun = now;
      } else {
        e->lastRun = now;
        e->state = e->vm->Run();
      }
    } else if (e->autoDelete) {
      // The next entry moves into position i, so i must not advance.
      list.erase(list.begin() + static_cast<long>(i));
      continue;
    } else {
      e->lastRun = now;
      e->state = e->vm->Run();
    }
    i++;
  }
  current = nullptr;
}

int RScriptManager::GetRunCount(int group) const {
  return (group >= 0 && group < kGroups) ? runs[group] : 0;
}

int RScriptManager::GetEntryCount(int group) const {
  auto g = groups.find(group);
  return g == groups.end() ? 0 : static_cast<int>(g->second.size());
}

void RScriptManager::RemoveAllScripts() {
  // The pointer refers to an entry about to be destroyed. Clearing the map removes the groups
  // themselves too, so AddGroup or RunGroup must recreate one before Load accepts it; the run
  // counts are kept.
  current = nullptr;
  groups.clear();
}

bool RScriptManager::Compile(const char* source, const char* target, qstring* error) {
  if (compiler->Compile(source, target)) return true;
  qstring report;
  compiler->GetErrorText(&report);
  qwarn("%s", report.cstr());
  if (error) *error = report;
  return false;
}

bool RScriptManager::WriteFunctionDoc(const char* fileName) const {
  return tvWriteScriptFuncDoc(fileName, typeManager.get());
}

bool RScriptManager::WriteTypeDoc(const char* fileName) const {
  return tvWriteScriptTypeDoc(fileName, typeManager.get());
}

template <class T>
bool RScriptManager::StoreShared(int type, int id, const T& value, bool markChanged) {
  QScriptSharedVariableStack* s = sharedVariables.get();
  // This has to be asked before SetVariable, which would make the record exist.
  const bool isNew = !s->FindVariable(id);
  // A new record always carries its changed mark, so that it is sent once.
  return s->SetVariable(type, id, value, markChanged || isNew);
}

bool RScriptManager::SetShared(int type, int id, int value, bool markChanged) {
  return StoreShared(type, id, value, markChanged);
}

bool RScriptManager::SetShared(int type, int id, float value, bool markChanged) {
  return StoreShared(type, id, value, markChanged);
}

bool RScriptManager::SetShared(int type, int id, const qstring& value, bool markChanged) {
  return StoreShared(type, id, value, markChanged);
}

bool RScriptManager::PackSharedVariables(QNMessage* message, bool onlyChanged) {
  QScriptSharedVariableStack* s = sharedVariables.get();
  if (onlyChanged && !s->IsChanged()) return false;
  for (const QScriptSharedVariable& r : s->GetRecords()) {
    if (onlyChanged && !r.changed) continue;
    if (r.typeId == QSCRIPT_TYPE_INT) {
      int v = 0;
      // The value is fetched before anything is written, so a failed fetch leaves no half record
      // in the message.
      if (!s->GetVariable(r.typeId, r.id, &v)) continue;
      message->AddInt(r.typeId);
      message->AddInt(r.id);
      message->AddInt(v);
    } else if (r.typeId == QSCRIPT_TYPE_FLOAT) {
      float v = 0;
      if (!s->GetVariable(r.typeId, r.id, &v)) continue;
      message->AddInt(r.typeId);
      message->AddInt(r.id);
      message->AddFloat(v);
    } else if (r.typeId == QSCRIPT_TYPE_STRING) {
      qstring v;
      if (!s->GetVariable(r.typeId, r.id, &v)) continue;
      message->AddInt(r.typeId);
      message->AddInt(r.id);
      message->AddString(v);
    }
  }
  // With onlyChanged false and no records, the message still gets this mark, and the reader stops
  // here without touching data that follows.
  message->AddInt(-1);
  return true;
}

// Records stored before the damage stay stored, and a refused one does not end the list. Even with
// markChanged false, a variable new to this side is marked changed by StoreShared.
void RScriptManager::UnpackSharedVariables(QNMessage* message, bool markChanged) {
  // The message is outside input: a short or damaged one stops the list (the message's
  // reads mark it bad instead of running past its end).
  while (message->GetRemaining() > 0 && !message->IsBad()) {
    const int type = message->GetInt();
    if (type == -1 || message->IsBad()) return;
    const int id = message->GetInt();
    if (message->IsBad()) return;
    if (type == QSCRIPT_TYPE_INT) {
      const int v = message->GetInt();
      if (!message->IsBad()) SetShared(type, id, v, markChanged);
    } else if (type == QSCRIPT_TYPE_FLOAT) {
      const float v = message->GetFloat();
      if (!message->IsBad()) SetShared(type, id, v, markChanged);
    } else if (type == QSCRIPT_TYPE_STRING) {
      qstring v;
      message->GetString(v);
      if (!message->IsBad()) SetShared(type, id, v, markChanged);
    }
  }
}
