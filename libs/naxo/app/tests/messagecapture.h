// Collects the texts of qwarn and qerr while a test runs, so that a test can
// check which messages the library gave.
#pragma once

#include <string>
#include <vector>

#include "naxo/core/qdebug.h"

class MessageCapture {
 public:
  MessageCapture() {
    Texts().clear();
    previousWarn = qwarn_set_handler(Collect);
    previousErr = qerr_set_handler(Collect);
  }
  ~MessageCapture() {
    qwarn_set_handler(previousWarn);
    qerr_set_handler(previousErr);
  }
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  int Count(const std::string& part) const {
    int n = 0;
    for (const std::string& t : Texts())
      if (t.find(part) != std::string::npos) n++;
    return n;
  }
  int Total() const { return static_cast<int>(Texts().size()); }

 private:
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
  }
  static void Collect(const char* text) { Texts().push_back(text ? text : ""); }

  QDbgHandler previousWarn;
  QDbgHandler previousErr;
};
