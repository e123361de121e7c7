// RScriptManager: the race's script host. Scripts are run in groups: group 0
// every 128 ms of simulation time, group 2 on every 1 ms step. It also keeps the
// shared script variables that every script of the process sees and that the
// race network and the multiview link send to the other machines.
#pragma once

#include <memory>

#include "naxo/core/qstring.h"
#include "naxo/script/qscriptsharedvariablestack.h"

class QNMessage;

class RScriptManager {
 public:
  static constexpr int kGroups = 3;
  // The signature the compiler writes and the machines require.
  static constexpr const char* kSignature = "RScript";
  static constexpr int kVersion = 910;

  RScriptManager();
  ~RScriptManager();
  RScriptManager(const RScriptManager&) = delete;
  RScriptManager& operator=(const RScriptManager&) = delete;

  // Runs the scripts of the group; counts the runs.
  void RunGroup(int group);
  int GetRunCount(int group) const;

  // Stores a shared variable; refused (with a warning) over the stack's size limit or when a
  // variable of that id has another type. The existing value then stays.
  bool SetShared(int type, int id, int value, bool markChanged);
  bool SetShared(int type, int id, float value, bool markChanged);
  bool SetShared(int type, int id, const qstring& value, bool markChanged);
  // Writes (type, id, value) records and the end mark -1. With onlyChanged, only changed
  // records, and nothing at all (false) when nothing changed.
  bool PackSharedVariables(QNMessage* message, bool onlyChanged);
  // Reads records up to the end mark or the message's end; each passes markChanged on.
  void UnpackSharedVariables(QNMessage* message, bool markChanged);
  QScriptSharedVariableStack* GetSharedVariables() { return sharedVariables.get(); }

 private:
  template <class T>
  bool StoreShared(int type, int id, const T& value, bool markChanged);

  int runs[kGroups] = {};
  std::unique_ptr<QScriptSharedVariableStack> sharedVariables;
};
