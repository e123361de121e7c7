// The outside telemetry product's channel-file creator, as the data log drives it. The
// component is not part of the system and is not installed on this platform: a creator exists
// only when one has been registered (a test's recording stand-in), and creating one otherwise
// fails with the "class not registered" result, which the data log reports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Result codes as the component gives them: 0 success, negative failure.
constexpr long kTelemetryOK = 0;
constexpr long kTelemetryClassNotRegistered = -2147221164;  // 0x80040154
constexpr long kTelemetryFail = -2147467259;                // 0x80004005

// The extra record handed with a new channel: its description, the display ranges and three
// format values.
struct TelemetryChannelInfo {
  std::string description;
  double ranges[4] = {2000.0, -2000.0, 1000.0, -1000.0};
  int32_t format[3] = {2, 255, 1};
};

// The descriptive texts of a file ("outing information").
struct TelemetryOuting {
  double date = 0;  // days since 30 December 1899, with the time of day as the fraction
  int32_t reserved = 0;
  std::string track, driver, createdBy, createdWith, details, car;
  int32_t values[3] = {1, 1, 0};
};

// An open channel file. Times are 64-bit counts of 100 ns.
class TelemetryFile {
 public:
  virtual ~TelemetryFile() = default;
  virtual long SetOutingInformation(const TelemetryOuting& outing) = 0;
  virtual long WriteIntSamples(const std::string& channel, int64_t start, int64_t interval,
                               int32_t count, int32_t reserved, const int32_t* samples) = 0;
  virtual long WriteFloatSamples(const std::string& channel, int64_t start, int64_t interval,
                                 int32_t count, int32_t reserved, const float* samples) = 0;
  virtual long AddLapMarker(int64_t time, int32_t lap) = 0;
  virtual long AddSectionMarker(int64_t time) = 0;
};

// The file creator. Type codes: 6 float channel, 4 integer channel.
class TelemetryCreator {
 public:
  virtual ~TelemetryCreator() = default;
  virtual long CreateChannel(const std::string& name, int32_t typeCode, int32_t unit, int32_t flag,
                             const TelemetryChannelInfo& info) = 0;
  virtual long CreateFile(const std::string& path, std::unique_ptr<TelemetryFile>* file) = 0;
};

// Makes the creator of the registered component for the class and interface ids and class
// context; kTelemetryClassNotRegistered when none is registered.
long telemetryCreateCreator(const char* classId, const char* interfaceId, int classContext,
                            std::unique_ptr<TelemetryCreator>* out);

// Registers the component (null: none). Returns the factory registered before.
using TelemetryFactory = std::unique_ptr<TelemetryCreator> (*)(const char* classId,
                                                              const char* interfaceId,
                                                              int classContext);
TelemetryFactory telemetrySetFactory(TelemetryFactory factory);

// Prepares the calling thread for the component (nothing to do on this platform).
void telemetryInitThread();
