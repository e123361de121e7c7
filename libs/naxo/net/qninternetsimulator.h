// QNInternetSimulator: a development aid that holds one client's outgoing
// messages for 300..399 ms before sending them, to try the race code under
// internet latency on a local network. Attached to a QNClient by its owner
// (not owned by it); keeps its own copy of every message it holds.
#pragma once

#include <memory>
#include <vector>

#include "naxo/core/qrandom.h"
#include "naxo/core/qtimer.h"

class QInfo;
class QNClient;
class QNMessage;

class QNInternetSimulator {
 public:
  static constexpr int kSlots = 10000;
  static constexpr int kBaseDelayMs = 300;
  static constexpr int kDelaySpreadMs = 100;
  enum Flags { kFlagEnabled = 0x1 };

  QNInternetSimulator();
  ~QNInternetSimulator();
  QNInternetSimulator(const QNInternetSimulator&) = delete;
  QNInternetSimulator& operator=(const QNInternetSimulator&) = delete;

  // Enabled when the boolean key prefix + ".enable" is true.
  void LoadSettings(const QInfo* ini, const char* prefix);
  bool IsEnabled() const { return (flags & kFlagEnabled) != 0; }
  void SetEnabled(bool on);

  // Holds a copy of `message` to go out through `client` later; sends at
  // once (with a warning) when every slot is taken.
  void Store(const QNMessage& message, QNClient* client);
  // Sends every held message whose due time has passed, in slot order.
  void Poll();
  // Sends every held message now.
  void Flush();
  int GetStoredCount() const { return stored; }
  // The simulator's own clock (milliseconds since construction).
  int GetTime() { return timer.GetMilliSeconds(); }

 private:
  struct Slot {
    std::unique_ptr<QNMessage> message;
    QNClient* client = nullptr;
    int storeTime = 0;
    int dueTime = 0;
  };
  void SendSlot(Slot& slot);

  int flags = 0;
  std::vector<Slot> slots;
  int stored = 0;
  QTimer timer;
  QRandom random;
};
