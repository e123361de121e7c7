// RLogStats: the statistics event log of a race (joins, laps, results), owned by
// the manager.
#pragma once

class RLogStats {
 public:
  RLogStats() = default;
  ~RLogStats() = default;
  RLogStats(const RLogStats&) = delete;
  RLogStats& operator=(const RLogStats&) = delete;
};
