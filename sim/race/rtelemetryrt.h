// RTelemetryRT: the real-time telemetry file of a race. The manager opens it at
// create time and closes it at destruction.
#pragma once

#include "naxo/core/qstring.h"

class RTelemetryRT {
 public:
  RTelemetryRT() = default;
  ~RTelemetryRT() { Close(); }
  RTelemetryRT(const RTelemetryRT&) = delete;
  RTelemetryRT& operator=(const RTelemetryRT&) = delete;

  void Open(const char* runName);
  void Close();
  bool IsOpen() const { return open; }
  const qstring& GetRunName() const { return runName; }

 private:
  qstring runName;
  bool open = false;
};
