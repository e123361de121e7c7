/*
 * Sends text through QComm channels of different types and compares both the output and the return
 * values. Standard output is read through gtest's capture, while the callback channel hands its
 * text to Receive(), which appends to the shared vector received; a test clears that vector before
 * it sends. The last test fills a QCommStack, which queues raw lines up to a limit and gives them
 * back oldest first.
 */
#include "naxo/core/qcomm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messagecapture.h"
#include "naxo/core/qcommstack.h"

namespace {

std::vector<std::string> received;
int Receive(const char* text) {
  received.push_back(text);
  // A value unlike the 0 and 1 of the other channels, so a result of 7 must have come from the
  // callback.
  return 7;
}

TEST(QCommTest, StandardOutputAddsOneNewline) {
  QComm out(QComm::STDOUT);
  EXPECT_EQ(out.GetFlags(), QComm::ENABLED | QComm::NEWLINE);
  testing::internal::CaptureStdout();
  out.Printf("x");
  out.Message("y\n");
  out.Warn("w %d", 1);
  out.Error("e %s", "two");
  // An empty text gets no newline of its own: in the expected output "raw" directly follows
  // "two\n".
  out.Printf("%s", "");
  out.OutLine("raw");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "x\ny\nWARN: w 1\nERR: e two\nraw");
}

TEST(QCommTest, SilentAndCallbackChannels) {
  QComm silent(QComm::SILENT);
  testing::internal::CaptureStdout();
  EXPECT_EQ(silent.Printf("nothing"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  received.clear();
  QComm cb(&Receive);
  EXPECT_EQ(cb.GetType(), QComm::CALLBACK);
  EXPECT_EQ(cb.Printf("a %d", 5), 7);
  EXPECT_EQ(cb.Warn("b"), 7);
  EXPECT_EQ(received, (std::vector<std::string>{"a 5", "WARN: b"})) << "no newline added";

  QComm none(static_cast<QComm::Callback>(nullptr));
  EXPECT_EQ(none.Printf("swallowed"), 0);
  EXPECT_EQ(none.OutLine("swallowed"), 0);
  char line[8];
  EXPECT_FALSE(none.GetLine(line, sizeof(line)));

  QComm unknown(9);
  EXPECT_EQ(unknown.OutLine("x"), 0);
}

TEST(QCommTest, LongTextIsCutToTheBuffer) {
  received.clear();
  QComm cb(&Receive);
  std::string big(20000, 'z');
  cb.Printf("%s", big.c_str());
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].size(), static_cast<size_t>(QComm::kTextSize - 1));
}

TEST(QCommStackTest, KeepsTwentyLinesInOrder) {
  MessageCapture messages;
  QCommStack stack;
  EXPECT_EQ(stack.GetType(), QComm::SILENT);
  EXPECT_EQ(stack.Printf("formatted lines are not kept"), 1);
  EXPECT_EQ(stack.GetCount(), 0);
  for (int i = 0; i < QCommStack::kMaxLines; i++)
    EXPECT_EQ(stack.OutLine(("line " + std::to_string(i)).c_str()), 1);
  // The twenty-first line is refused with 0 and a warning; the twenty lines already queued stay as
  // they were.
  EXPECT_EQ(stack.OutLine("line 20"), 0);
  EXPECT_EQ(messages.Count("warn: QCommStack:OutLine(line 20) failed; too many messsages (max=20)"),
            1);
  char line[64];
  for (int i = 0; i < QCommStack::kMaxLines; i++) {
    ASSERT_TRUE(stack.GetLine(line, sizeof(line)));
    EXPECT_EQ(std::string(line), "line " + std::to_string(i));
  }
  EXPECT_FALSE(stack.GetLine(line, sizeof(line)));
  EXPECT_EQ(stack.GetCount(), 0);

  stack.OutLine("a long line for a small buffer");
  // Seven bytes hold six characters and the terminating zero, so the line is cut to "a long".
  char small[7];
  ASSERT_TRUE(stack.GetLine(small, sizeof(small)));
  EXPECT_STREQ(small, "a long");
  stack.OutLine("left for the destructor");
}

}  // namespace
