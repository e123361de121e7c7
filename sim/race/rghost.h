// RGhost: the recorded path of one lap: a key every 100 ms of lap time (position, orientation,
// brake lights, four suspension lengths) in one fixed block of 6000 keys, indexed by time.
// The scene keeps two, the lap being recorded and the best lap that its ghost car plays;
// GHST files hold one and are outside input.
#pragma once

#include <cstdint>
#include <memory>

#include "zq/math/dquat.h"
#include "zq/math/dvector3.h"

class RCar;

struct RGhostKey {
  enum { BRAKES = 0x1 };
  DVector3 pos;
  DQuat rot;
  std::int32_t flags = 0;
  float susp[4] = {};
};

class RGhost {
 public:
  static constexpr int kMaxKeys = 6000;
  static constexpr int kInterval = 100;
  static constexpr int kKeyBytes = 48;

  RGhost();
  ~RGhost();
  RGhost(const RGhost&) = delete;
  RGhost& operator=(const RGhost&) = delete;

  void Clear();
  void CopyFrom(const RGhost& other);
  bool IsKeyTime(int t) const { return t % interval == 0; }
  static void MakeKey(const RCar* car, RGhostKey* key);
  // False (with a warning) when the time lies past the last key.
  bool Record(int t, const RGhostKey& key);
  RGhostKey Interpolate(int t) const;
  static void ApplyKey(const RGhostKey& key, RCar* car);
  bool Save(const char* path) const;
  bool Load(const char* path);

  int GetCount() const { return count; }
  int GetInterval() const { return interval; }
  int GetLapTime() const { return lapTime; }
  void SetLapTime(int ms) { lapTime = ms; }
  const RGhostKey& GetKey(int i) const { return keys[i]; }

 private:
  std::unique_ptr<RGhostKey[]> keys;
  int interval = kInterval;
  int count = 0;
  int lapTime = 0;
};
