// PIFile: the data log's telemetry channel file, written through the outside telemetry
// product's file creator (platform/telemetry). Channels are declared first, samples buffered
// per channel and handed over in blocks of ten. Without the component there is no creator:
// channels come back null and the file cannot be made, with the warnings below.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TelemetryCreator;
class TelemetryFile;

struct PIFileChannel {
  static constexpr int kBuffer = 10;
  std::string name;
  int type = 0;  // 0 float, 1 integer
  float floats[kBuffer] = {};
  int32_t ints[kBuffer] = {};
  int count = 0;
};

class PIFile {
 public:
  static constexpr int kMaxChannels = 50;
  enum { FLOAT = 0, INTEGER = 1 };

  // Makes the file creator and deletes an existing file at the path.
  explicit PIFile(const char* path);
  ~PIFile();
  PIFile(const PIFile&) = delete;
  PIFile& operator=(const PIFile&) = delete;

  bool HasCreator() const { return creator != nullptr; }
  bool IsFileOpen() const { return file != nullptr; }
  void SetTrack(const char* t) { track = t ? t : ""; }
  void SetDriver(const char* d) { driver = d ? d : ""; }
  void SetCar(const char* c) { car = c ? c : ""; }
  void SetDetails(const char* d) { details = d ? d : ""; }
  void SetSampleRate(float r) { sampleRate = r; }
  float GetSampleRate() const { return sampleRate; }
  int GetChannelCount() const { return static_cast<int>(channels.size()); }

  // Declares a channel (description null: the name); null without a creator or when full.
  PIFileChannel* CreateChannel(const char* name, int type, const char* description, int unit,
                               int flag);
  bool CreateFile();
  bool Write(PIFileChannel* channel, const float* samples, int count, int timeMs);
  bool Write(PIFileChannel* channel, const int32_t* samples, int count, int timeMs);
  bool WriteBuffered(PIFileChannel* channel, float value, int timeMs);
  bool WriteBuffered(PIFileChannel* channel, int32_t value, int timeMs);
  bool AddLapMarker(int timeMs, int lap);
  bool AddSectionMarker(int timeMs);

  // The component's class and interface ids and class context.
  static const char* const kClassId;
  static const char* const kInterfaceId;
  static constexpr int kClassContext = 23;

 private:
  int64_t Interval() const;

  std::string path;
  std::string track = "YourTrack";
  std::string driver = "The Driver";
  std::string car = "YourCar";
  std::string details = "The details";
  float sampleRate = 10.0f;
  std::unique_ptr<TelemetryCreator> creator;
  std::unique_ptr<TelemetryFile> file;
  std::vector<std::unique_ptr<PIFileChannel>> channels;
};
