// Sorts float values while keeping track of where each one started; the statistics menu
// ranks its rows with it.
#pragma once

#include <vector>

class PSorter {
 public:
  explicit PSorter(int count);

  void SetValue(int i, float v);
  // The initial position of the value now at position i; 0 out of range.
  int GetIndex(int i) const;
  void Sort(bool ascending);
  int GetCount() const { return static_cast<int>(values.size()); }

 private:
  std::vector<int> indices;
  std::vector<float> values;
};
