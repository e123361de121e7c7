// RStandings: one ranking of the scene's cars (the race's and the qualifying view), filled from
// the scene's lap timing and sorted by its kind: laps then line time, distance, or best lap.
// The race owns both of its standings.
#pragma once

class RScene;

class RStandings {
 public:
  static constexpr int kMaxEntries = 50;
  enum { KIND_LAPS = 0, KIND_DISTANCE = 1, KIND_BEST_LAP = 2 };

  struct Entry {
    int carIndex = 0;
    int bestLap = 0;   // ms, 0 none
    int distance = 0;  // m, truncated
    int time = 0;      // ms
    int gridSlot = 0;
    int penalty = 0;
    int laps = 0;
  };

  RStandings() = default;

  void Clear() {
    kind = KIND_LAPS;
    count = 0;
  }
  // One entry per scene car in slot order, then Sort.
  void Fill(const RScene* scene);
  // Exchange sort by kind; equal entries are never swapped.
  void Sort();

  int GetKind() const { return kind; }
  void SetKind(int k) { kind = k; }
  int GetCount() const { return count; }
  // Sets the entries directly (count is cut to the capacity).
  void SetEntries(const Entry* entries, int n);
  const Entry& GetEntry(int i) const { return entry[(i >= 0 && i < kMaxEntries) ? i : 0]; }

 private:
  bool Better(const Entry& a, const Entry& b) const;

  int kind = KIND_LAPS;
  int count = 0;
  Entry entry[kMaxEntries];
};
