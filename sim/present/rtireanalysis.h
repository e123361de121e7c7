// RTireAnalysis: the tyre stability analysis of the focus car, stepped with the
// simulation on a master machine.
#pragma once

class RTireAnalysis {
 public:
  RTireAnalysis() = default;
  ~RTireAnalysis() = default;
  RTireAnalysis(const RTireAnalysis&) = delete;
  RTireAnalysis& operator=(const RTireAnalysis&) = delete;

  void Step() { steps++; }
  int GetStepCount() const { return steps; }

 private:
  int steps = 0;
};
