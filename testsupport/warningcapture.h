// Collects the texts of qwarn and qerr while a test runs, so that a test can
// check which warnings and errors the library gave. Debug text either goes
// on to its usual output or, for tests whose code under test is chatty, is
// dropped.
#pragma once

#include <string>
#include <vector>

#include "naxo/core/qdebug.h"

class WarningCapture {
 public:
  enum DebugText { KEEP_DEBUG, MUTE_DEBUG };

  explicit WarningCapture(DebugText debug = KEEP_DEBUG) {
    Texts().clear();
    previousWarn = qwarn_set_handler(Collect);
    previousErr = qerr_set_handler(Collect);
    muted = debug == MUTE_DEBUG;
    if (muted) previousDbg = qdbg_set_handler(Ignore);
  }
  ~WarningCapture() {
    qwarn_set_handler(previousWarn);
    qerr_set_handler(previousErr);
    if (muted) qdbg_set_handler(previousDbg);
  }
  WarningCapture(const WarningCapture&) = delete;
  WarningCapture& operator=(const WarningCapture&) = delete;

  // How many warnings and errors contain part.
  int Count(const std::string& part) const {
    int n = 0;
    for (const std::string& t : Texts())
      if (t.find(part) != std::string::npos) n++;
    return n;
  }
  int Total() const { return static_cast<int>(Texts().size()); }
  // Every text, each followed by '|' (for failure messages).
  std::string All() const {
    std::string all;
    for (const std::string& t : Texts())
      all += t + "|";
    return all;
  }
  void Clear() { Texts().clear(); }

 private:
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
  }
  static void Collect(const char* text) { Texts().push_back(text ? text : ""); }
  static void Ignore(const char*) {}

  QDbgHandler previousWarn = nullptr;
  QDbgHandler previousErr = nullptr;
  QDbgHandler previousDbg = nullptr;
  bool muted = false;
};
