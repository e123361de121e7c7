// The console's lines, prompts, input editing and history, driven by key events.
#include <gtest/gtest.h>

#include <string>

#include "naxo/app/qevent.h"
#include "sim/console/rconsole.h"
#include "sim/race/tv.h"
#include "testsupport/tempdir.h"

namespace {

class RConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { tvSetScreenSize(800, 600); }
  void TearDown() override { tvResetScreenScale(); }
  // The result is HandleKey's own answer, true when the console used the key, so a test can check
  // both the effect and who owns the key.
  static bool Key(RConsole& c, int code) {
    QEvent e;
    e.type = QEVENT_KEY_PRESS;
    e.code = code;
    return c.HandleKey(&e);
  }
  // Lower-case letters are sent as their upper-case key codes, so 'e' goes out as 'E', and the
  // console is expected to show "e" again. Digits go out unchanged.
  static void Type(RConsole& c, const std::string& text) {
    for (char ch : text)
      Key(c, ch == ' ' ? ' ' : (ch >= 'a' && ch <= 'z') ? ch - 'a' + 'A' : ch);
  }
  TempDir dir;
};

constexpr int kFlags = RConsole::ENABLED | RConsole::PAINT;

TEST_F(RConsoleTest, LinesArePrintedCutAndScrolled) {
  RConsole c(QRect(0, 590, 480, 200), 50, 0, "", 0, 0, "", kFlags);
  EXPECT_EQ(c.GetMaxLines(), 30);
  EXPECT_EQ(c.GetHeight(), 488);
  for (int i = 0; i < 35; i++)
    c.Printf("line %d\n", i);
  ASSERT_EQ(c.GetLines().size(), 30u);
  EXPECT_EQ(c.GetLines().front(), "line 5");
  EXPECT_EQ(c.GetLines().back(), "line 34");
  c.Printf("%s", std::string(100, 'w').c_str());
  EXPECT_EQ(c.GetLines().back(), std::string(79, 'w'));

  // Without ENABLED a print returns 0 and stores nothing. StartInput sets the flag itself, so the
  // prompt still appears.
  RConsole off(QRect(0, 590, 480, 200), 5, 0, "", 0, 0, "", RConsole::PAINT);
  EXPECT_EQ(off.Printf("nothing\n"), 0);
  EXPECT_TRUE(off.GetLines().empty());
  off.StartInput(0);
  EXPECT_TRUE(off.GetFlags() & RConsole::ENABLED);
  EXPECT_EQ(off.GetLines().back(), "> ");
}

TEST_F(RConsoleTest, InputLineEditingPromptsAndHistory) {
  RConsole c(QRect(0, 590, 480, 200), 10, 0, "", 0, 0, "", kFlags);
  c.StartInput(1);
  EXPECT_EQ(c.GetLines().back(), "? ");
  // Output printed during input must not disturb the line being edited, so the prompt stays the
  // last line.
  c.Printf("dropped while typing\n");
  EXPECT_EQ(c.GetLines().back(), "? ");
  Key(c, 13);
  c.StartInput(0);
  EXPECT_EQ(c.GetLines().back(), "> ");
  // The cursor counts from the start of the line, prompt included, so an empty input after "> "
  // stands at 2.
  EXPECT_EQ(c.GetCursor(), 2);
  Type(c, "ecxo");
  // Left moves the cursor between x and o, backspace then removes the x, and the h goes in at the
  // cursor, which turns "eco" into "echo".
  EXPECT_TRUE(Key(c, 37));  // left
  EXPECT_TRUE(Key(c, 8));   // backspace: "eco"
  Type(c, "h");
  EXPECT_EQ(c.GetLines().back(), "> echo");
  EXPECT_TRUE(Key(c, 39));   // right, to the end
  EXPECT_FALSE(Key(c, 46)) << "Delete (nothing under the cursor) is also the caller's";
  EXPECT_TRUE(Key(c, 13));
  EXPECT_FALSE(c.GetFlags() & RConsole::INPUT);
  EXPECT_EQ(c.GetHistory(0), "echo");

  // The entries run c0 to c9 twice and then c0 again. Index 0 is the newest (i = 20), so index 19
  // is i = 1, which is "c1"; "echo" and the first "c0" have dropped out.
  for (int i = 0; i < 21; i++) {
    c.StartInput(0);
    Type(c, "c" + std::to_string(i % 10));
    Key(c, 13);
  }
  EXPECT_EQ(c.GetHistory(0), "c0");
  EXPECT_EQ(c.GetHistory(19), "c1") << "the oldest entries are lost";
  c.StartInput(0);
  // 25 presses of Up are more than the history holds, so the index must stop at 19 and not wrap.
  // Then 19 presses of Down lead back to index 0, and one more leaves the history with an empty
  // line and index -1.
  for (int i = 0; i < 25; i++)
    Key(c, 38);
  EXPECT_EQ(c.GetHistoryIndex(), 19);
  EXPECT_EQ(c.GetLines().back(), "> c1");
  for (int i = 0; i < 19; i++)
    Key(c, 40);
  EXPECT_EQ(c.GetLines().back(), "> c0");
  Key(c, 40);
  EXPECT_EQ(c.GetLines().back(), "> ");
  EXPECT_EQ(c.GetHistoryIndex(), -1);

  // The limit of 78 includes the two prompt characters, so 76 of the 90 letters fit.
  Type(c, std::string(90, 'a'));
  EXPECT_EQ(c.GetLines().back().size(), 78u);
  EXPECT_TRUE(Key(c, 'B')) << "a full line still takes the key";
  EXPECT_EQ(c.GetLines().back().size(), 78u);
}

TEST_F(RConsoleTest, ShowHideAndTheAnswerTable) {
  RConsole c(QRect(0, 590, 480, 200), 10, 0, "", 0, 0, "", kFlags);
  c.Hide();
  EXPECT_EQ(c.GetFlags() & (RConsole::HIDDEN | RConsole::RETRACTING),
            RConsole::HIDDEN | RConsole::RETRACTING);
  c.Show();
  EXPECT_TRUE(c.GetFlags() & RConsole::DROPPING);
  EXPECT_FALSE(c.GetFlags() & RConsole::HIDDEN);
  qstring reply;
  EXPECT_TRUE(RConsoleAnswer("ping", &reply));
  EXPECT_STREQ(reply.cstr(), "ping ok");
  // The answer table matches the whole text exactly: a change of case, a trailing newline or an
  // extra word each make it refuse.
  for (const char* no : {"PING", "ping\n", "info more"})
    EXPECT_FALSE(RConsoleAnswer(no, &reply)) << no;
}

}  // namespace
