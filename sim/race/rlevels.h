// RLevels: the driving levels of the main ini (levels.level0 .. level9). Level 0
// always exists; a request for a level that is not defined falls back to it.
#pragma once

class QInfo;
class RLevel;

class RLevels {
 public:
  static constexpr int kMaxLevels = 10;

  explicit RLevels(const QInfo* ini);
  ~RLevels();
  RLevels(const RLevels&) = delete;
  RLevels& operator=(const RLevels&) = delete;

  int GetCount() const { return count; }
  // The entry itself (null when that level is not defined or n is out of range).
  RLevel* GetEntry(int n) const;
  // Level n when defined, else level 0, else null.
  RLevel* Get(int n) const;

 private:
  RLevel* levels[kMaxLevels] = {};
  int count = 0;
};
