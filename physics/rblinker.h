// RBlinker: the car's indicator blinker; lit for onTime ms, dark for offTime.
#pragma once

class RBlinker {
 public:
  void Update(int spanMs);
  bool IsLit() const { return count <= onTime; }

  int enabled = 1;
  int onTime = 500;   // ms
  int offTime = 500;  // ms
  int count = 0;      // ms
};
