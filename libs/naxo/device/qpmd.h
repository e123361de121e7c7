// QPMD: a data-acquisition board read through its vendor library (loaded at run time from the
// configured absolute path): 16 active-low digital inputs on two ports and 4 analog inputs
// scaled between calibrated limits to 0..1000, kept current by a reading thread. The manager
// keeps a pointer for one; the library offers the class.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class QInfo;

class QPMD {
 public:
  enum { ENABLED = 1, CALIBRATING = 2, THREAD = 4, DEBUG_TIMING = 8 };
  static constexpr int kDigital = 16;
  static constexpr int kAnalog = 4;

  // Reads the keys under prefix (null ini: enabled, no thread, the defaults) and, when enabled,
  // loads the library named by "<prefix>.library" (an absolute path) and sets the board up.
  // clockMs (null: the steady clock) times the throttle of error 1.
  QPMD(const QInfo* info, const char* prefix, std::function<int64_t()> clockMs = nullptr);
  ~QPMD();
  QPMD(const QPMD&) = delete;
  QPMD& operator=(const QPMD&) = delete;

  int GetDigitalState(int i) const;
  int GetAnalogState(int i) const;
  int GetRawAnalogState(int i) const;
  // Channel i's raw reading as the reading thread keeps it, for a live graph; null out of range.
  const std::atomic<int>* GetRawAnalogSource(int i) const {
    return i >= 0 && i < kAnalog ? &rawAnalog[i] : nullptr;
  }
  void UpdateDigital();
  void UpdateAnalog(int channel);
  void StartCalibration(int channel);
  // Writes controllers.pmd.analog<i>.min/.max and the file.
  void SaveCalibration(QInfo* controls) const;
  void SetAnalogOut(int channel, int value);
  void FlashLED();
  void StartScan();
  void StopScan();
  static const char* ScanStatusName(int status);

  uint32_t GetFlags() const { return flags; }
  void SetFlags(uint32_t f) { flags = f; }
  int GetAnalogMin(int i) const { return analogMin[i]; }
  int GetAnalogMax(int i) const { return analogMax[i]; }
  int GetRangeCode() const { return rangeCode; }
  int GetBoard() const { return board; }
  bool IsThreadRunning() const { return reader.joinable(); }

 private:
  // 0 is success; error 1 is reported at most once per 2 s, others every time.
  bool Check(int code, const char* step);
  void ReadLoop();

  uint32_t flags = 0;
  int board = 0;
  int rangeCode = 0;
  int updatePeriodMs = 20;
  int channelsPerUpdate = 4;
  int analogChannels = 4;
  int digitalPorts = 2;
  int calibrationChannel = 0;
  int nextChannel = 0;
  bool libraryLoaded = false;
  std::atomic<int> digital[kDigital] = {};
  std::atomic<int> rawAnalog[kAnalog] = {};
  int analogMin[kAnalog] = {0, 0, 0, 0};
  int analogMax[kAnalog] = {4095, 4095, 4095, 4095};
  std::atomic<bool> stop{false};
  std::thread reader;
  std::function<int64_t()> clock;
  int64_t lastError1Ms = -1000000;
};
