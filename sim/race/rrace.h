// RRace: the race rules of a race (sessions, lights, flags, standings), owned by
// the manager and run once per frame.
#pragma once

class RRace {
 public:
  RRace() = default;
  ~RRace() = default;
  RRace(const RRace&) = delete;
  RRace& operator=(const RRace&) = delete;
};
