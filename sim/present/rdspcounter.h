// RDspCounter: the digit counter overlay (lap and position counters) of a race.
#pragma once

class RDspCounter {
 public:
  RDspCounter() = default;
  ~RDspCounter() = default;
  RDspCounter(const RDspCounter&) = delete;
  RDspCounter& operator=(const RDspCounter&) = delete;

  void SetValue(int v) { value = v; }
  int GetValue() const { return value; }

 private:
  int value = 0;
};
