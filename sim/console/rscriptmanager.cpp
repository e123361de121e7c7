#include "sim/console/rscriptmanager.h"

#include "naxo/net/qnmessage.h"
#include "naxo/script/qscripttypeid.h"

RScriptManager::RScriptManager() : sharedVariables(std::make_unique<QScriptSharedVariableStack>()) {}

RScriptManager::~RScriptManager() = default;

void RScriptManager::RunGroup(int group) {
  if (group < 0 || group >= kGroups) return;
  runs[group]++;
}

int RScriptManager::GetRunCount(int group) const {
  return (group >= 0 && group < kGroups) ? runs[group] : 0;
}

template <class T>
bool RScriptManager::StoreShared(int type, int id, const T& value, bool markChanged) {
  QScriptSharedVariableStack* s = sharedVariables.get();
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
  message->AddInt(-1);
  return true;
}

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
