// RAudioProducer: one playable sound of a file (impacts, effects), with its
// looping mode and volume.
#pragma once

#include "naxo/core/qstring.h"

class RAudioProducer {
 public:
  RAudioProducer(const char* fileName, bool looping, float volume);
  ~RAudioProducer() = default;
  RAudioProducer(const RAudioProducer&) = delete;
  RAudioProducer& operator=(const RAudioProducer&) = delete;

  const qstring& GetFileName() const { return fileName; }
  bool IsLooping() const { return looping; }
  float GetVolume() const { return volume; }

 private:
  qstring fileName;
  bool looping;
  float volume;
};
