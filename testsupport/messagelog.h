// Collects what qdbg, qwarn and qerr print while a test runs, so that a test
// can check the library's listings and messages.
#pragma once

#include <string>
#include <vector>

#include "naxo/core/qdebug.h"

class MessageLog {
 public:
  MessageLog() {
    Debug().clear();
    Problems().clear();
    oldDbg = qdbg_set_handler(CollectDebug);
    oldWarn = qwarn_set_handler(CollectProblem);
    oldErr = qerr_set_handler(CollectProblem);
  }
  ~MessageLog() {
    qdbg_set_handler(oldDbg);
    qwarn_set_handler(oldWarn);
    qerr_set_handler(oldErr);
  }
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  // The qdbg output joined in order.
  std::string DebugText() const {
    std::string all;
    for (const std::string& t : Debug())
      all += t;
    return all;
  }
  // Warnings and errors containing part.
  int Count(const std::string& part) const {
    int n = 0;
    for (const std::string& t : Problems())
      if (t.find(part) != std::string::npos) n++;
    return n;
  }
  int ProblemCount() const { return static_cast<int>(Problems().size()); }

 private:
  static std::vector<std::string>& Debug() {
    static std::vector<std::string> texts;
    return texts;
  }
  static std::vector<std::string>& Problems() {
    static std::vector<std::string> texts;
    return texts;
  }
  static void CollectDebug(const char* t) { Debug().push_back(t ? t : ""); }
  static void CollectProblem(const char* t) { Problems().push_back(t ? t : ""); }

  QDbgHandler oldDbg, oldWarn, oldErr;
};
