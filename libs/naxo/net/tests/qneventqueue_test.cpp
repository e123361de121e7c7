/*
 * Checks the event queue with a capacity of three: order, overflow, reuse of freed slots, and null
 * from Get when empty.
 */
#include "naxo/net/qneventqueue.h"

#include <gtest/gtest.h>

#include "testsupport/warningcapture.h"

namespace {

TEST(QNEventQueueTest, GivesEventsOldestFirstAndLosesNewOnesWhenFull) {
  WarningCapture capture;
  QNEventQueue queue(3);
  EXPECT_EQ(queue.Get(), nullptr);
  queue.Put(QNEvent::kConnect, 71, 0);
  queue.Put(QNEvent::kConnect, 72, 0);
  queue.Put(QNEvent::kDisconnect, 71, 0);
  // The fourth event finds no room: it is dropped with a warning, and the three older ones stay.
  queue.Put(QNEvent::kConnect, 99, 0);
  EXPECT_EQ(capture.Count("QNEventQueue:Put(): queue is full"), 1);
  ASSERT_EQ(queue.GetCount(), 3);

  const QNEvent* e = queue.Get();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, QNEvent::kConnect);
  EXPECT_EQ(e->clientId, 71);
  // Wrap round the ring.
  queue.Put(QNEvent::kDisconnect, 72, 0);
  // Client 99 is absent, and the late disconnect of 72 comes last.
  const int expected[][2] = {
      {QNEvent::kConnect, 72}, {QNEvent::kDisconnect, 71}, {QNEvent::kDisconnect, 72}};
  for (const auto& x : expected) {
    e = queue.Get();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, x[0]);
    EXPECT_EQ(e->clientId, x[1]);
  }
  EXPECT_EQ(queue.Get(), nullptr);
}

}  // namespace
