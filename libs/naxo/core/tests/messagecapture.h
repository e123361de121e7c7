// Collects the texts of qdbg, qwarn and qerr while a test runs (the
// library reports through them), so that tests can check what was said.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"

class MessageCapture {
 public:
  MessageCapture() {
    std::lock_guard<std::mutex> lock(Mutex());
    Texts().clear();
    prevDbg = qdbg_set_handler(&KeepDbg);
    prevWarn = qwarn_set_handler(&KeepWarn);
    prevErr = qerr_set_handler(&KeepErr);
  }
  ~MessageCapture() {
    qdbg_set_handler(prevDbg);
    qwarn_set_handler(prevWarn);
    qerr_set_handler(prevErr);
  }
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  // Each entry is "dbg: ", "warn: " or "err: " followed by the text.
  std::vector<std::string> All() const {
    std::lock_guard<std::mutex> lock(Mutex());
    return Texts();
  }
  // How many entries contain the piece.
  int Count(const std::string& piece) const {
    int n = 0;
    for (const std::string& t : All())
      n += t.find(piece) != std::string::npos ? 1 : 0;
    return n;
  }
  bool Empty() const { return All().empty(); }
  void Clear() {
    std::lock_guard<std::mutex> lock(Mutex());
    Texts().clear();
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
  }
  static void Keep(const char* level, const char* text) {
    std::lock_guard<std::mutex> lock(Mutex());
    Texts().push_back(std::string(level) + text);
  }
  static void KeepDbg(const char* text) { Keep("dbg: ", text); }
  static void KeepWarn(const char* text) { Keep("warn: ", text); }
  static void KeepErr(const char* text) { Keep("err: ", text); }

  QDbgHandler prevDbg = nullptr;
  QDbgHandler prevWarn = nullptr;
  QDbgHandler prevErr = nullptr;
};
