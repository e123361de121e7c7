// RGraph: a live line graph of one race value (a wheel's load, a suspension travel) drawn
// over the picture. It samples a float or an int somewhere in the race into a ring of up to
// 1000 samples, each simulation step ("step" flag) or each frame, and draws the last ones as
// a line over a translucent panel with the range and the variable's name. The race manager
// owns four; the console's "graph" command attaches variables to them.
#pragma once

#include <atomic>

#include "naxo/core/qstring.h"

class RGraph {
 public:
  enum { STEP = 1, DELTA = 2 };
  static constexpr int kMaxSamples = 1000;

  RGraph(int graphIndex, int graphFlags);
  ~RGraph() = default;
  RGraph(const RGraph&) = delete;
  RGraph& operator=(const RGraph&) = delete;

  // `owner` is the object the value lives in (a car): DetachOwner drops the source when that
  // object goes away, so the graph never reads freed memory.
  void SetFloatSource(const float* p, const char* name, const char* unit, float scale,
                      const void* owner = nullptr);
  void SetIntSource(const int* p, const char* name, const char* unit, float scale,
                    const void* owner = nullptr);
  // An int that another thread writes (a board's reading thread).
  void SetAtomicSource(const std::atomic<int>* p, const char* name, const char* unit, float scale,
                       const void* owner = nullptr);
  void SetRange(float minimum, float maximum);
  void AddSample();
  void AddValue(float v);
  void Detach();
  void DetachOwner(const void* owner);
  void Clear();
  void SetSize(int w, int h);
  void SetFlags(int f) { flags = f; }
  int GetFlags() const { return flags; }
  bool IsDelta() const { return (flags & DELTA) != 0; }
  bool IsPerStep() const { return (flags & STEP) != 0; }
  bool HasSource() const {
    return floatSource != nullptr || intSource != nullptr || atomicSource != nullptr;
  }
  int GetIndex() const { return index; }
  int GetSampleCount() const { return count; }
  // The ring's length: the panel's width, at most 1000.
  int GetRingLength() const;
  // Shown sample i (0 = oldest shown) as painted: with the delta flag the difference to the
  // previous slot.
  float GetShown(int i) const;
  // The window y (from the top) of a value.
  float ValueToY(float v) const;
  float GetMinimum() const { return rangeMin; }
  float GetMaximum() const { return rangeMax; }
  const qstring& GetName() const { return name; }
  const qstring& GetUnit() const { return unit; }
  // The range label "Range: [ lo : hi ]" of the last Paint.
  const char* GetRangeLabel() const { return rangeLabel; }
  void Paint();
  int x = 10, y = 20, width = 780, height = 100;

 private:
  void SetSource(const float* f, const int* i, const char* n, const char* u, float s, const void* owner);

  int index;
  int flags;
  const float* floatSource = nullptr;
  const int* intSource = nullptr;
  const std::atomic<int>* atomicSource = nullptr;
  const void* sourceOwner = nullptr;
  qstring name, unit;
  float scale = 1.0f;
  float samples[kMaxSamples] = {};
  int writePos = 0, count = 0;
  float rangeMin = -100, rangeMax = 100;
  char rangeLabel[96] = "";
};
