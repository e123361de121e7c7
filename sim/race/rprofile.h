// RProfile: where the wall-clock time of a running race goes. Each kind of work pushes its
// slot while it runs and pops it afterwards; the time since the last charge goes to the slot
// being charged, over windows of about one second, and the statistics page shows each slot's
// share of the window. The manager owns one; it disables it when the simulation runs on its
// own thread, since pushes from two threads would mix.
#pragma once

#include <memory>

class QTimer;

class RProfile {
 public:
  enum Slot {
    SLOT_PHYSICS = 0,
    SLOT_WHEELS_SPLINES = 1,
    SLOT_WHEELS_TRACK = 2,
    SLOT_CAR_TRACK = 3,
    SLOT_CAR_CAR = 4,
    SLOT_CAR_OBJECTS = 5,
    SLOT_GRAPHICS = 6,
    SLOT_SWAP = 7,
    SLOT_EVENTS = 8,
    SLOT_CONTROLS = 9,
    SLOT_OTHER = 10,
    SLOT_EXTERNAL = 11,
    SLOT_AI = 12,
    SLOT_NETWORK = 13,
    kSlots = 14
  };
  static constexpr int kStackDepth = 20;
  static constexpr int kHistory = 100;
  static constexpr int kWindowMs = 1000;

  RProfile();
  ~RProfile();
  RProfile(const RProfile&) = delete;
  RProfile& operator=(const RProfile&) = delete;

  void Reset();
  // Enters a slot; a 21st nested push is fatal.
  void Push(int slot);
  // Returns to the slot before the last push; a pop without a push is fatal.
  void Pop();
  // Charges the time so far, then charges the slot from now on.
  void Switch(int slot);
  // Charges the time since the last charge to the current slot (the statistics page does
  // this before it reads the shares).
  void Charge();

  int GetSlotTime(int slot) const { return ValidSlot(slot) ? slotTime[slot] : 0; }
  float GetPercentage(int slot) const;
  int GetCurrent() const { return current; }
  int GetDepth() const { return depth; }
  bool IsEnabled() const { return (flags & 1) != 0; }
  void Enable(bool on) { flags = on ? (flags | 1) : (flags & ~1); }
  // The statistics page's label of the slot ("CPU% physics" ...); "" for other numbers.
  static const char* GetSlotLabel(int slot);

 private:
  static bool ValidSlot(int slot) { return slot >= 0 && slot < kSlots; }

  int flags = 0;
  int slotTime[kSlots] = {};
  int elapsed = 0;
  std::unique_ptr<QTimer> timer;
  int current = SLOT_OTHER;
  int stack[kStackDepth] = {};
  int depth = 0;
  int history[kHistory] = {};
};

// Pushes a slot of the manager's profile (when there is one) for the life of the object.
class RProfileScope {
 public:
  RProfileScope(RProfile* p, int slot) : profile(p) {
    if (profile) profile->Push(slot);
  }
  ~RProfileScope() {
    if (profile) profile->Pop();
  }
  RProfileScope(const RProfileScope&) = delete;
  RProfileScope& operator=(const RProfileScope&) = delete;

 private:
  RProfile* profile;
};
