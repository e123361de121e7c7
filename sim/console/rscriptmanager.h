// RScriptManager: the host in which compiled scripts run inside the simulator. It owns the
// script compiler, the tables that bind the simulator's functions and types to scripts, one
// virtual machine per loaded script sorted into numbered groups (group 0 one-shot scripts,
// run every 128 ms of simulation; group 1 the track's paint scripts, once per painted frame;
// group 2 the track's physics scripts, every 1 ms step), the shared script variables that
// every script of the process sees and that the race network sends, and a paint context.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qcolor.h"
#include "naxo/core/qstring.h"
#include "naxo/script/qscriptsharedvariablestack.h"
#include "naxo/script/qscripttypeid.h"

class QNMessage;
class QFont;
class QScriptCompiler;
class QScriptExFuncInterpreter;
class QScriptExFuncTable;
class QScriptTypeManager;
class QScriptVirtualMachine;

struct RScriptEntry {
  std::unique_ptr<QScriptVirtualMachine> vm;
  int state = 2;
  int waitMs = 0;
  int lastRun = 0;
  int interval = 0;
  bool autoDelete = false;
};

// The font cache and colour of the scripts' paint functions.
class RScriptPaintContext {
 public:
  RScriptPaintContext();
  ~RScriptPaintContext();
  bool SetFont(const char* name);
  void SetColor(float r, float g, float b, float a);
  // The font is made at its first use, so that a host that never paints reads no font.
  QFont* GetFont();
  const QColor& GetColor() const { return color; }

 private:
  std::map<std::string, std::unique_ptr<QFont>> fonts;
  QFont* font = nullptr;
  std::string pending;
  QColor color{255, 255, 255, 255};
};

class RScriptManager {
 public:
  static constexpr int kGroups = 3;
  // The signature the compiler writes and the machines require.
  static constexpr const char* kSignature = "RScript";
  static constexpr int kVersion = 910;
  // Steps one run of a script may take before the host stops it: a script that loops
  // without "interrupt" must not hang the simulation.
  static constexpr long long kStepLimit = 50000000;

  RScriptManager();
  ~RScriptManager();
  RScriptManager(const RScriptManager&) = delete;
  RScriptManager& operator=(const RScriptManager&) = delete;

  bool AddGroup(int group);
  bool Load(int group, const char* path);
  bool LoadOneShot(const char* path) { return Load(0, path); }
  // Group 1 from <track>/scripts/paint, group 2 from <track>/scripts/physics.
  void LoadTrackScripts(const char* trackFolder);
  // One tick of every entry of the group; a missing group is created empty.
  void RunGroup(int group);
  int GetRunCount(int group) const;
  void RemoveAllScripts();
  // The compiler's error text goes to the log and, when asked for, to *error.
  bool Compile(const char* source, const char* target, qstring* error = nullptr);
  void ReportLoadError(const char* path, int state);
  int GetEntryCount(int group) const;
  RScriptEntry* GetCurrentEntry() const { return current; }
  int GetNow() const { return now; }

  bool WriteFunctionDoc(const char* fileName) const;
  bool WriteTypeDoc(const char* fileName) const;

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

  RScriptPaintContext* GetPaintContext() { return paintContext.get(); }
  QScriptCompiler* GetCompiler() { return compiler.get(); }
  QScriptExFuncInterpreter* GetInterpreter() { return functionInterpreter.get(); }
  QScriptExFuncTable* GetFunctionTable() { return functionTable.get(); }
  QScriptTypeManager* GetTypeManager() { return typeManager.get(); }
  const QScriptSignature& GetSignature() const { return signature; }

 private:
  template <class T>
  bool StoreShared(int type, int id, const T& value, bool markChanged);

  std::unique_ptr<RScriptPaintContext> paintContext;
  QScriptSignature signature;
  std::unique_ptr<QScriptExFuncTable> functionTable;
  std::unique_ptr<QScriptExFuncInterpreter> functionInterpreter;
  std::unique_ptr<QScriptTypeManager> typeManager;
  std::unique_ptr<QScriptSharedVariableStack> sharedVariables;
  std::unique_ptr<QScriptCompiler> compiler;
  std::map<int, std::vector<std::unique_ptr<RScriptEntry>>> groups;
  RScriptEntry* current = nullptr;
  int now = 0;
  int runs[kGroups] = {};
};
