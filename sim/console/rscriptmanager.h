// RScriptManager: the race's script host. Scripts are run in groups: group 0
// every 128 ms of simulation time, group 2 on every 1 ms step.
#pragma once

class RScriptManager {
 public:
  static constexpr int kGroups = 3;

  RScriptManager() = default;
  ~RScriptManager() = default;
  RScriptManager(const RScriptManager&) = delete;
  RScriptManager& operator=(const RScriptManager&) = delete;

  // Runs the scripts of the group; counts the runs.
  void RunGroup(int group);
  int GetRunCount(int group) const;

 private:
  int runs[kGroups] = {};
};
