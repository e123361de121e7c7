/*
 * Registers a fake telemetry component whose creators and files turn each call into a line of
 * text. Constructing a TelemetryRecorder installs Make as the factory; telemetryCreateCreator then
 * hands out a RecordingCreator, whose CreateFile hands out a RecordingFile. The factory is a plain
 * function pointer and carries no object, so the call list and the result codes are function-local
 * statics shared by everything here.
 */
#include "platform/telemetry/telemetryrecorder.h"

#include <cstdarg>
#include <cstdio>

namespace {

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Text past 1023 characters is cut. The sample writers therefore format one number at a time and
// append it to a string, so a long list stays whole.
std::string Format(const char* fmt, ...) {
  char text[1024];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return text;
}

void Record(const std::string& call) {
  TelemetryRecorder::Calls().push_back(call);
}

class RecordingFile : public TelemetryFile {
 public:
  // The outing's date is left out of the line.
  long SetOutingInformation(const TelemetryOuting& o) override {
    Record(Format("outing %d %s|%s|%s|%s|%s|%s %d %d %d", o.reserved, o.track.c_str(),
                  o.driver.c_str(), o.createdBy.c_str(), o.createdWith.c_str(), o.details.c_str(),
                  o.car.c_str(), o.values[0], o.values[1], o.values[2]));
    return TelemetryRecorder::OutingResult();
  }
  // Two samples 5 and 6 on channel rpm, from 0 at interval 100000, give "ints rpm 0 100000 2 0 5
  // 6".
  long WriteIntSamples(const std::string& channel, int64_t start, int64_t interval, int32_t count,
                       int32_t reserved, const int32_t* samples) override {
    std::string s = Format("ints %s %lld %lld %d %d", channel.c_str(),
                           static_cast<long long>(start), static_cast<long long>(interval), count,
                           reserved);
    for (int i = 0; i < count; i++)
      s += Format(" %d", samples[i]);
    Record(s);
    return kTelemetryOK;
  }
  long WriteFloatSamples(const std::string& channel, int64_t start, int64_t interval,
                         int32_t count, int32_t reserved, const float* samples) override {
    std::string s = Format("floats %s %lld %lld %d %d", channel.c_str(),
                           static_cast<long long>(start), static_cast<long long>(interval), count,
                           reserved);
    // %g keeps six significant digits, so 1234567 is recorded as 1.23457e+06.
    for (int i = 0; i < count; i++)
      s += Format(" %g", static_cast<double>(samples[i]));
    Record(s);
    return kTelemetryOK;
  }
  long AddLapMarker(int64_t time, int32_t lap) override {
    Record(Format("lap %lld %d", static_cast<long long>(time), lap));
    return kTelemetryOK;
  }
  long AddSectionMarker(int64_t time) override {
    Record(Format("section %lld", static_cast<long long>(time)));
    return kTelemetryOK;
  }
};

class RecordingCreator : public TelemetryCreator {
 public:
  long CreateChannel(const std::string& name, int32_t typeCode, int32_t unit, int32_t flag,
                     const TelemetryChannelInfo& info) override {
    Record(Format("channel %s %d %d %d %s %g %g %g %g %d %d %d", name.c_str(), typeCode, unit,
                  flag, info.description.c_str(), info.ranges[0], info.ranges[1], info.ranges[2],
                  info.ranges[3], info.format[0], info.format[1], info.format[2]));
    return TelemetryRecorder::ChannelResult();
  }
  // The call is recorded even when the preset result is a failure; *file is then left untouched.
  long CreateFile(const std::string& path, std::unique_ptr<TelemetryFile>* file) override {
    Record("file " + path);
    const long r = TelemetryRecorder::CreateFileResult();
    if (r == kTelemetryOK && file) *file = std::make_unique<RecordingFile>();
    return r;
  }
};

std::unique_ptr<TelemetryCreator> Make(const char* classId, const char* interfaceId, int context) {
  Record(Format("create %s %s %d", classId ? classId : "", interfaceId ? interfaceId : "",
                context));
  return std::make_unique<RecordingCreator>();
}

}  // namespace

// Results are reset too, so codes set under an earlier recorder don't carry over.
TelemetryRecorder::TelemetryRecorder() {
  Calls().clear();
  CreateFileResult() = OutingResult() = ChannelResult() = kTelemetryOK;
  previous = telemetrySetFactory(Make);
}

// Nested recorders must go in reverse order of creation, or a stale factory is put back.
TelemetryRecorder::~TelemetryRecorder() {
  telemetrySetFactory(previous);
  Calls().clear();
}

std::vector<std::string>& TelemetryRecorder::Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// An empty prefix matches every call; the result is a copy, in call order.
std::vector<std::string> TelemetryRecorder::CallsStartingWith(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& c : Calls())
    if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
  return out;
}

// Returned by reference so that a test can assign the code that later calls give.
long& TelemetryRecorder::CreateFileResult() {
  static long r = kTelemetryOK;
  return r;
}
long& TelemetryRecorder::OutingResult() {
  static long r = kTelemetryOK;
  return r;
}
long& TelemetryRecorder::ChannelResult() {
  static long r = kTelemetryOK;
  return r;
}
