// RTelemetryRT: a retired binary telemetry stream of one car into data/dump (time, engine
// speed and position records, each with a checksum). It is never enabled: the setting that
// once switched it on only gives an error. The manager still makes it, opens "test.run" at
// create time (which does nothing) and closes it with the logs. The record layout is kept so
// that old files stay recognisable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

class QInfo;
class RCar;

class RTelemetryRT {
 public:
  // Gives the obsolete-setting error when telemetry_rt.enable is set (null: defaults).
  explicit RTelemetryRT(const QInfo* mainIni = nullptr);
  ~RTelemetryRT() { Close(); }
  RTelemetryRT(const RTelemetryRT&) = delete;
  RTelemetryRT& operator=(const RTelemetryRT&) = delete;

  // False while not enabled (always, in this system).
  bool Open(const char* name);
  void Step(const RCar* car, int simTimeMs);
  void Close();
  bool IsOpen() const { return file != nullptr; }
  bool IsEnabled() const { return enabled; }

  // One record: id, data, checksum (id plus the data bytes, modulo 256).
  static std::vector<uint8_t> MakeRecord(uint8_t id, const uint8_t* data, int length);
  // The big-endian bytes of a 32-bit integer.
  static void PutBigEndian(int32_t value, uint8_t* out);
  void WriteRecord(uint8_t id, const uint8_t* data, int length);

 private:
  bool enabled = false;
  FILE* file = nullptr;
  const RCar* car = nullptr;
  int counter = 0;
};
