// RDspCounter: the digit counter overlay (lap and position counters) of a race;
// its settings come from an ini when one is given.
#pragma once

class QInfo;

class RDspCounter {
 public:
  explicit RDspCounter(const QInfo* ini) : settings(ini) {}
  ~RDspCounter() = default;
  RDspCounter(const RDspCounter&) = delete;
  RDspCounter& operator=(const RDspCounter&) = delete;

  void SetValue(int v) { value = v; }
  int GetValue() const { return value; }

 private:
  const QInfo* settings;  // not owned; may be null
  int value = 0;
};
