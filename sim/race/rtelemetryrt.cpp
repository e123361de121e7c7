/*
 * Writes a car's state as a byte stream: an eight-byte header from Open, then for each Step a bare
 * counter followed by three checksummed records. The open file is the gate for all writing, so
 * Step and WriteRecord do nothing until Open has succeeded.
 */
#include "sim/race/rtelemetryrt.h"

#include <cmath>
#include <string>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rengine.h"

RTelemetryRT::RTelemetryRT(const QInfo* mainIni) {
  if (mainIni && mainIni->GetInt("telemetry_rt.enable", 0) != 0)
    qerr("RTelemetryRT: telemetry_rt.enable was 1 but is obsolete.");
}

bool RTelemetryRT::Open(const char* name) {
  if (!enabled) return false;
  // Closes a file left from an earlier Open, whose handle would otherwise be lost.
  Close();
  const std::string path = std::string("data/dump/") + (name ? name : "");
  file = std::fopen(path.c_str(), "wb");
  if (!file) {
    qwarn("RTelemetryRT::Open(%s) failed", name ? name : "");
    return false;
  }
  qlog("RTelemetryRT: logging to '%s'", path.c_str());
  const uint8_t header[8] = {152, 29, 0, 0, 200, 0, 0, 0};
  std::fwrite(header, 1, sizeof header, file);
  return true;
}

void RTelemetryRT::Close() {
  if (file) std::fclose(file);
  file = nullptr;
}

void RTelemetryRT::PutBigEndian(int32_t value, uint8_t* out) {
  // Shifting the unsigned value gives the two's-complement bytes of negative numbers too; 1000
  // becomes 0, 0, 3, 232.
  const auto u = static_cast<uint32_t>(value);
  out[0] = static_cast<uint8_t>(u >> 24);
  out[1] = static_cast<uint8_t>(u >> 16);
  out[2] = static_cast<uint8_t>(u >> 8);
  out[3] = static_cast<uint8_t>(u);
}

// A length of 0 gives just the id and its checksum. Id 10 with the single byte 250 sums to 260, so
// the last byte is 4.
std::vector<uint8_t> RTelemetryRT::MakeRecord(uint8_t id, const uint8_t* data, int length) {
  std::vector<uint8_t> record;
  record.push_back(id);
  unsigned sum = id;
  for (int i = 0; i < length; i++) {
    record.push_back(data[i]);
    sum += data[i];
  }
  record.push_back(static_cast<uint8_t>(sum & 0xFF));
  return record;
}

void RTelemetryRT::WriteRecord(uint8_t id, const uint8_t* data, int length) {
  if (!file) return;
  const std::vector<uint8_t> r = MakeRecord(id, data, length);
  std::fwrite(r.data(), 1, r.size(), file);
}

void RTelemetryRT::Step(const RCar* c, int simTimeMs) {
  if (!file || !c) return;
  car = c;
  counter++;
  // Low byte first, unlike the record data, and without id or checksum: 258 is written as 2, 1, 0,
  // 0.
  const uint8_t count[4] = {static_cast<uint8_t>(counter), static_cast<uint8_t>(counter >> 8),
                            static_cast<uint8_t>(counter >> 16),
                            static_cast<uint8_t>(counter >> 24)};
  std::fwrite(count, 1, 4, file);
  uint8_t data[12];
  // Time goes out in tenths of a millisecond, so 1500 ms is written as 15000.
  PutBigEndian(simTimeMs * 10, data);
  WriteRecord(9, data, 4);
  const float rpm = c->GetEngine() ? c->GetEngine()->GetRotationalVelocity() / (2.0f * 3.14159265f) * 60.0f : 0;
  PutBigEndian(static_cast<int32_t>(rpm), data);
  WriteRecord(18, data, 4);
  // The order is z, then x, then a constant 0, with the coordinates in tenths and truncated
  // towards zero.
  const DVector3& p = c->GetBody()->position;
  PutBigEndian(static_cast<int32_t>(p.z * 10.0f), data);
  PutBigEndian(static_cast<int32_t>(p.x * 10.0f), data + 4);
  PutBigEndian(0, data + 8);
  WriteRecord(10, data, 12);
}
