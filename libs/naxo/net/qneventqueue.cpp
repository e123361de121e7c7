/*
 * A fixed ring whose two indices wrap by modulo; the separate count tells full from empty, since
 * the indices are equal in both cases.
 */
#include "naxo/net/qneventqueue.h"

#include "naxo/core/qdebug.h"

// At least one slot, so the modulo that wraps the indices never divides by zero.
QNEventQueue::QNEventQueue(int capacity)
    : events(static_cast<size_t>(capacity > 0 ? capacity : 1)) {}

void QNEventQueue::Put(int type, int clientId, int extra) {
  if (count >= GetCapacity()) {
    qwarn("QNEventQueue:Put(): queue is full");
    return;
  }
  events[static_cast<size_t>(writeIndex)] = QNEvent{type, clientId, extra};
  writeIndex = (writeIndex + 1) % GetCapacity();
  count++;
}

const QNEvent* QNEventQueue::Get() {
  if (count == 0) return nullptr;
  const QNEvent* e = &events[static_cast<size_t>(readIndex)];
  readIndex = (readIndex + 1) % GetCapacity();
  count--;
  return e;
}
