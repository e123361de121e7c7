// RReplay: a recording of a race (the running race, one loaded at create time,
// and a spare one). Created empty; the frames come from the scene.
#pragma once

#include "naxo/core/qstring.h"

class RReplay {
 public:
  enum { RECORDING = 0x2 };

  RReplay() = default;
  ~RReplay() = default;
  RReplay(const RReplay&) = delete;
  RReplay& operator=(const RReplay&) = delete;

  // Prepares an empty recording.
  void Create();
  // Remembers the file to read; false for an empty name.
  bool Load(const char* fileName);
  int GetFlags() const { return flags; }
  bool IsCreated() const { return created; }
  const qstring& GetFileName() const { return fileName; }

 private:
  int flags = 0;
  bool created = false;
  qstring fileName;
};
