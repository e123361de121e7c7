// RGraph: a live value graph of the race screen. Its channels are set up from
// the console; a graph samples either on every 1 ms step (flag PER_STEP) or
// once per frame.
#pragma once

class RGraph {
 public:
  enum { PER_STEP = 1 };

  RGraph(int graphIndex, int graphFlags) : index(graphIndex), flags(graphFlags) {}
  ~RGraph() = default;
  RGraph(const RGraph&) = delete;
  RGraph& operator=(const RGraph&) = delete;

  int GetIndex() const { return index; }
  bool HasChannel() const { return channels > 0; }
  void SetChannelCount(int n) { channels = n < 0 ? 0 : n; }
  bool IsPerStep() const { return (flags & PER_STEP) != 0; }
  void AddSample() { samples++; }
  int GetSampleCount() const { return samples; }

 private:
  int index;
  int flags;
  int channels = 0;
  int samples = 0;
};
