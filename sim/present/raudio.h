// RAudio: the race's sound output (the sound system, its listener and channel
// groups). The manager builds it unless audio is switched off.
#pragma once

class QInfo;

class RAudio {
 public:
  explicit RAudio(const QInfo* mainIni);
  ~RAudio() = default;
  RAudio(const RAudio&) = delete;
  RAudio& operator=(const RAudio&) = delete;

  bool IsEnabled() const { return enabled; }
  float GetMasterVolume() const { return masterVolume; }

 private:
  bool enabled = true;
  float masterVolume = 1.0f;
};
