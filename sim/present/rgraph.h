// RGraph: a live value graph of the race screen. Its channels are set up later
// from the console; a graph samples either on every 1 ms step (flag PER_STEP)
// or once per frame.
#pragma once

class RGraph {
 public:
  enum { PER_STEP = 1 };

  explicit RGraph(int graphIndex) : index(graphIndex) {}
  ~RGraph() = default;
  RGraph(const RGraph&) = delete;
  RGraph& operator=(const RGraph&) = delete;

  int GetIndex() const { return index; }
  bool HasChannel() const { return channels > 0; }
  void SetChannelCount(int n) { channels = n < 0 ? 0 : n; }
  bool IsPerStep() const { return (flags & PER_STEP) != 0; }
  void SetFlags(int f) { flags = f; }
  void Sample() { samples++; }
  int GetSampleCount() const { return samples; }

 private:
  int index;
  int flags = 0;
  int channels = 0;
  int samples = 0;
};
