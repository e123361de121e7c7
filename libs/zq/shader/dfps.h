// DFPS: the frames-per-second counter of a render loop, either over a
// counted window of about 100 to 200 ms (method 0) or as a running average
// of the last 60 frame times (method 1). Owns its timer and average.
#pragma once

class QAverage;
class QTimer;

class DFPS {
 public:
  enum { METHOD_WINDOW = 0, METHOD_AVERAGE = 1 };
  static constexpr int kWindowMs = 200;
  static constexpr int kAverageFrames = 60;

  explicit DFPS(int method);
  ~DFPS();
  DFPS(const DFPS&) = delete;
  DFPS& operator=(const DFPS&) = delete;

  void AddFrame();
  float GetFPS();
  void Reset();

  int GetMethod() const { return method; }
  int GetFrames() const { return frames; }
  int GetMilliSeconds() const { return milliseconds; }
  // The stopwatch the counter reads (tests drive it).
  QTimer* GetTimer() const { return timer; }

 private:
  QTimer* timer = nullptr;
  QAverage* average = nullptr;
  int frames = 0;
  int milliseconds = 0;
  int method;
  int window = 0;
};
