// RDspCounter: a persistent counter shown as large digits over a panel, for installations
// that display a running count (keys dspcounter.*). It starts from dspcounter.last_counter
// and writes the count back there, into the settings file, when it goes.
#pragma once

class DTexture;
class QInfo;

class RDspCounter {
 public:
  // Settings from the tree given, or the race manager's main ini when null.
  explicit RDspCounter(QInfo* ini);
  ~RDspCounter();
  RDspCounter(const RDspCounter&) = delete;
  RDspCounter& operator=(const RDspCounter&) = delete;

  void SetCounter(int v) { counter = v; }
  int GetCounter() const { return counter; }
  bool IsEnabled() const { return (flags & 1) != 0; }
  int GetDivider() const { return divider; }
  // The five characters shown ("%5d" of counter / divider).
  void FormatText(char out[16]) const;
  // The digit cell of a shown character: 10 for a blank.
  static int CellOf(char c) { return c == ' ' ? 10 : c - '0'; }
  void Paint();

 private:
  QInfo* settings;  // not owned
  int flags = 0;
  int textureRef = 0;
  DTexture* texture = nullptr;
  float x = 0, y = 0, w = 0, h = 0;
  float offX = 0, offY = 0;
  int divider = 1;
  int counter = 0;
};
