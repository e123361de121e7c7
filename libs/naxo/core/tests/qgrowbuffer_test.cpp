/*
 * Checks how three kinds of storage behave at their limits. QGrowBuffer enlarges itself and keeps
 * its text terminated, the fixed buffers refuse what exceeds their capacity and warn, and QAverage
 * drops its oldest sample when its window is full. The expected capacities pin down the growth
 * rule, so changing that rule means changing these numbers.
 */
#include "naxo/core/qgrowbuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "messagecapture.h"
#include "naxo/core/qaverage.h"
#include "naxo/core/qbufferfloat.h"
#include "naxo/core/qbufferint.h"

namespace {

TEST(QGrowBufferTest, GrowsToTwiceOrToWhatIsAsked) {
  QGrowBuffer b;
  EXPECT_TRUE(b.Append("x", 0));
  EXPECT_EQ(b.GetData(), nullptr) << "nothing appended, nothing allocated";
  ASSERT_TRUE(b.Append("0123456789", 10));
  // Ten characters and the terminator.
  EXPECT_EQ(b.GetCapacity(), 11);
  EXPECT_STREQ(b.GetData(), "0123456789");
  ASSERT_TRUE(b.Append("a", 1));
  // Twelve bytes are needed, and doubling 11 gives 22.
  EXPECT_EQ(b.GetCapacity(), 22);
  EXPECT_EQ(b.GetLength(), 11);
  EXPECT_STREQ(b.GetData(), "0123456789a");
  ASSERT_TRUE(b.Append(std::string(100, 'b').c_str(), 100));
  // 111 characters and the terminator need 112, which is more than 2 * 22.
  EXPECT_EQ(b.GetCapacity(), 112) << "more than twice asked";
  EXPECT_EQ(std::strlen(b.GetData()), 111u);
  EXPECT_TRUE(b.Reserve(50));
  EXPECT_EQ(b.GetCapacity(), 112);
}

TEST(QGrowBufferTest, ClearFreeAndBadLengths) {
  QGrowBuffer b;
  b.Clear();  // no data yet: nothing to terminate
  ASSERT_TRUE(b.Append("abc", 3));
  char* data = b.GetData();
  b.Clear();
  EXPECT_EQ(b.GetLength(), 0);
  EXPECT_EQ(b.GetData(), data) << "memory kept";
  EXPECT_STREQ(b.GetData(), "");
  EXPECT_TRUE(b.Append("x", -5));
  EXPECT_EQ(b.GetLength(), 0);

  b.Free();
  EXPECT_EQ(b.GetData(), nullptr);
  ASSERT_TRUE(b.Append("de", 2)) << "usable again after Free";
  EXPECT_STREQ(b.GetData(), "de");

  // The refusal must come before any copying, since the source is far shorter than the length
  // given.
  EXPECT_FALSE(b.Append("y", INT_MAX)) << "the length would overflow";
  EXPECT_STREQ(b.GetData(), "de");
  EXPECT_EQ(b.GetLength(), 2);
}

TEST(QBufferTest, FixedCapacity) {
  MessageCapture messages;
  QBufferInt ints(3);
  QBufferFloat floats(2);
  for (int i = 1; i <= 3; i++)
    EXPECT_TRUE(ints.Add(i * 10));
  EXPECT_FALSE(ints.Add(40));
  EXPECT_TRUE(floats.Add(0.5f));
  EXPECT_TRUE(floats.Add(1.5f));
  EXPECT_FALSE(floats.Add(2.5f));
  EXPECT_EQ(messages.Count("warn: QBufferInt:Add(); buffer is full!"), 1);
  EXPECT_EQ(messages.Count("warn: QBufferFloat:Add(); buffer is full!"), 1);
  EXPECT_EQ(ints.GetCount(), 3);
  EXPECT_EQ(ints.Get(2), 30);
  // An index past the count gives 0 instead of reading beyond the items.
  EXPECT_EQ(ints.Get(3), 0);
  EXPECT_EQ(floats.GetCount(), 2);
  EXPECT_FLOAT_EQ(floats.GetItems()[1], 1.5f);

  QBufferInt none(0);
  QBufferInt negative(-4);
  EXPECT_FALSE(none.Add(1));
  EXPECT_FALSE(negative.Add(1));
  EXPECT_EQ(negative.GetCapacity(), 0);
}

TEST(QAverageTest, RunningMeanOverTheWindow) {
  QAverage avg(3);
  EXPECT_STREQ(avg.GetClassName(), "QAverage");
  const float samples[] = {3, 6, 9, 12, 15, 0};
  // Until the window is full the sum is divided by the samples so far: (3+6)/2 = 4.5. Later the
  // oldest drops out: (6+9+12)/3 = 9, and at the end (12+15+0)/3 = 9.
  const float expected[] = {3, 4.5f, 6, 9, 12, 9};
  for (int i = 0; i < 6; i++)
    EXPECT_FLOAT_EQ(avg.Add(samples[i]), expected[i]) << i;
  EXPECT_FLOAT_EQ(avg.GetAverage(), 9);

  QAverage one(0);  // a window of 1: the last sample
  EXPECT_FLOAT_EQ(one.Add(4), 4);
  EXPECT_FLOAT_EQ(one.Add(8), 8);
}

}  // namespace
