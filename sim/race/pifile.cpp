/*
 * Records telemetry channels and samples through an external component. The constructor obtains a
 * creator, which declares the channels and later makes the file; samples and markers go to that
 * file and are refused while none is open. WriteBuffered gathers values inside the channel and
 * hands full blocks to Write, which turns milliseconds into the component's ticks.
 */
#include "sim/race/pifile.h"

#include <ctime>
#include <unistd.h>

#include "naxo/core/qdebug.h"
#include "platform/telemetry/telemetry.h"

const char* const PIFile::kClassId = "{4CAE4AE1-584D-4CB1-A483-B34814F07F1A}";
const char* const PIFile::kInterfaceId = "{35C08769-95D3-4911-B162-F0CCB50E35E2}";

namespace {
constexpr int64_t kTicksPerMs = 10000;  // the component counts time in 100 ns

// Days since 30 December 1899 in local time, the day's time as the fraction.
double OleDateNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const double dayFraction = (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) / 86400.0;
  // timegm reads the local date as if it were UTC, so midnight gives whole days whatever the time
  // zone. 06:00 on 2 January 1970 becomes 1 + 25569 + 0.25 = 25570.25.
  std::tm midnight = local;
  midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
  // 25569 days lie between the OLE epoch and 1 January 1970.
  const double days = static_cast<double>(timegm(&midnight)) / 86400.0 + 25569.0;
  return days + dayFraction;
}
}  // namespace

PIFile::PIFile(const char* p) : path(p ? p : "") {
  telemetryInitThread();
  const long r = telemetryCreateCreator(kClassId, kInterfaceId, kClassContext, &creator);
  if (r != kTelemetryOK)
    qerr("PIFile: can't create the telemetry file creator (error 0x%lx); is the telemetry "
         "software installed?",
         static_cast<unsigned long>(r) & 0xFFFFFFFFul);
  if (!path.empty()) unlink(path.c_str());
}

PIFile::~PIFile() {
  file.reset();
  creator.reset();
}

// Ticks between two samples: 10 Hz gives 10000000 / 10 = 1000000. A rate below 1 is cut to 0 or
// less and returns 0, which avoids dividing by zero.
int64_t PIFile::Interval() const {
  const int rate = static_cast<int>(sampleRate);
  return rate > 0 ? 10000000 / rate : 0;
}

PIFileChannel* PIFile::CreateChannel(const char* name, int type, const char* description,
                                     int unit, int flag) {
  if (!creator) return nullptr;
  if (GetChannelCount() >= kMaxChannels) {
    qwarn("PIFile:CreateChannel(); out of channels");
    return nullptr;
  }
  auto channel = std::make_unique<PIFileChannel>();
  channel->name = name ? name : "";
  channel->type = type == FLOAT ? FLOAT : INTEGER;
  int code = 6;
  if (type == INTEGER) {
    code = 4;
  } else if (type != FLOAT) {
    // An unknown type keeps the float code 6 and is stored as FLOAT, so the type check in
    // WriteBuffered agrees with the declared channel.
    qerr("PIFile:CreateChannel(); bad type (%d); using floats", type);
    channel->type = FLOAT;
  }
  TelemetryChannelInfo info;
  info.description = description ? description : channel->name;
  if (creator->CreateChannel(channel->name, code, unit, flag, info) != kTelemetryOK)
    qerr("PIFile: can't create basic channel");
  // Each channel is its own heap object owned by this list, so the returned pointer stays valid
  // when the vector grows.
  channels.push_back(std::move(channel));
  return channels.back().get();
}

bool PIFile::CreateFile() {
  if (file) {
    qwarn("PIFile:CreateFile(); file already opened");
    return false;
  }
  if (!creator) return false;
  const long r = creator->CreateFile(path, &file);
  if (r != kTelemetryOK || !file) {
    file.reset();
    qerr("PIFile::CreateFile(); failed to create file (error 0x%x)",
         static_cast<unsigned>(static_cast<unsigned long>(r) & 0xFFFFFFFFul));
    return false;
  }
  // The texts are read here, so the setters for track, driver, car and details have to run before
  // CreateFile.
  TelemetryOuting outing;
  outing.date = OleDateNow();
  outing.track = track;
  outing.driver = driver;
  outing.createdBy = "Created by Tovik";
  outing.createdWith = "Created by Tovik Log feature";
  outing.details = details;
  outing.car = car;
  if (file->SetOutingInformation(outing) != kTelemetryOK) {
    qwarn("PIFile::CreateFile(); failed to set outing information");
    return false;
  }
  AddLapMarker(0, 0);
  return true;
}

bool PIFile::Write(PIFileChannel* channel, const float* samples, int count, int timeMs) {
  if (!file) {
    qwarn("PIFile:Write(); file not yet opened");
    return false;
  }
  if (!channel) return false;
  // kTicksPerMs is 64 bits wide, which makes the product 64 bits too; in 32 bits it would overflow
  // after about 214 seconds.
  file->WriteFloatSamples(channel->name, timeMs * kTicksPerMs, Interval(), count, 0, samples);
  return true;
}

bool PIFile::Write(PIFileChannel* channel, const int32_t* samples, int count, int timeMs) {
  if (!file) {
    qwarn("PIFile:Write(ints); file not yet opened");
    return false;
  }
  if (!channel) return false;
  file->WriteIntSamples(channel->name, timeMs * kTicksPerMs, Interval(), count, 0, samples);
  return true;
}

bool PIFile::WriteBuffered(PIFileChannel* channel, float value, int timeMs) {
  if (!channel) return false;
  if (channel->type != FLOAT) {
    qwarn("PIFile:WriteBuffered(float) called on non-float channel");
    return false;
  }
  channel->floats[channel->count++] = value;
  if (channel->count < PIFileChannel::kBuffer) return true;
  // Reset before writing, so count stays below kBuffer between calls and the store above stays in
  // bounds even when Write fails; that block is not kept.
  channel->count = 0;
  return Write(channel, channel->floats, PIFileChannel::kBuffer, timeMs);
}

bool PIFile::WriteBuffered(PIFileChannel* channel, int32_t value, int timeMs) {
  if (!channel) return false;
  if (channel->type != INTEGER) {
    qwarn("PIFile:WriteBuffered(int) called on non-int channel");
    return false;
  }
  channel->ints[channel->count++] = value;
  if (channel->count < PIFileChannel::kBuffer) return true;
  channel->count = 0;
  return Write(channel, channel->ints, PIFileChannel::kBuffer, timeMs);
}

bool PIFile::AddLapMarker(int timeMs, int lap) {
  if (!file) return false;
  file->AddLapMarker(timeMs * kTicksPerMs, lap);
  return true;
}

bool PIFile::AddSectionMarker(int timeMs) {
  if (!file) return false;
  file->AddSectionMarker(timeMs * kTicksPerMs);
  return true;
}
