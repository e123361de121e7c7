// A stand-in for the outside telemetry component that records every call it gets, for tests
// of the data log. Install() registers it as the component (and Remove() takes it away); the
// calls of all its creators and files go to one shared list, each as one line of text with
// its arguments.
#pragma once

#include <string>
#include <vector>

#include "platform/telemetry/telemetry.h"

class TelemetryRecorder {
 public:
  // Registers the stand-in and clears the list; the destructor restores what was before.
  TelemetryRecorder();
  ~TelemetryRecorder();
  TelemetryRecorder(const TelemetryRecorder&) = delete;
  TelemetryRecorder& operator=(const TelemetryRecorder&) = delete;

  static std::vector<std::string>& Calls();
  // Calls whose text starts with prefix.
  static std::vector<std::string> CallsStartingWith(const std::string& prefix);
  // Result codes the stand-in gives (all kTelemetryOK by default).
  static long& CreateFileResult();
  static long& OutingResult();
  static long& ChannelResult();

 private:
  TelemetryFactory previous = nullptr;
};
