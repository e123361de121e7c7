// QNEventQueue: a fixed ring of connection events (a client joined or left)
// that the server fills while it is polled and its owner drains once per
// frame. A full queue loses the new event with a warning.
#pragma once

#include <vector>

struct QNEvent {
  enum Type { kConnect = 1, kDisconnect = 2 };
  int type = 0;
  int clientId = 0;
  int extra = 0;
};

class QNEventQueue {
 public:
  explicit QNEventQueue(int capacity);

  void Put(int type, int clientId, int extra);
  // The oldest event, or null when none waits; valid until a later Put
  // overwrites its place.
  const QNEvent* Get();
  int GetCount() const { return count; }
  int GetCapacity() const { return static_cast<int>(events.size()); }

 private:
  std::vector<QNEvent> events;
  int readIndex = 0;
  int writeIndex = 0;
  int count = 0;
};
