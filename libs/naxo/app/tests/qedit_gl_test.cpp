/*
 * Key presses, typed text and direct calls drive an edit widget, whose text, cursor, selection and
 * painted pixels are then checked. Make() builds a focused edit and empties the record of seen
 * events, so what a test finds there stems from its own input. Injected keys take effect through
 * Drain(), which therefore comes before the checks, while Find(), Goto() and InsertText() are
 * called on the widget directly.
 */
#include "naxo/app/qedit.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "naxo/app/tests/widgetfixture.h"
#include "platform/os/osclipboard.h"
#include "testsupport/warningcapture.h"

namespace {

// Under a display the edit runs on X11, so that copy and paste go through the
// real clipboard.
class EditGL : public WidgetFixture {
 protected:
  // The environment is changed before the base class sets up, so that its setup already sees the
  // chosen driver. The old value is copied into a string because a later setenv may invalidate the
  // pointer from getenv, and hadDriver tells an unset variable from an empty one.
  void SetUp() override {
    const char* driver = getenv("SDL_VIDEODRIVER");
    hadDriver = driver != nullptr;
    oldDriver = driver ? driver : "";
    if (getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "x11", 1);
    WidgetFixture::SetUp();
  }
  // The base class shuts down first, while the driver it was started with is still in the
  // environment.
  void TearDown() override {
    WidgetFixture::TearDown();
    if (hadDriver)
      setenv("SDL_VIDEODRIVER", oldDriver.c_str(), 1);
    else
      unsetenv("SDL_VIDEODRIVER");
  }
  // Focus goes to the new edit so that injected keys reach it. Drain() handles the events this
  // causes before the record is cleared; otherwise they could be counted by Seen().
  std::unique_ptr<QEdit> Make(int capacity, const char* text, int style, int height = 30) {
    const QRect r(20, 20, 300, height);
    auto edit = std::make_unique<QEdit>(shell, &r, capacity, text, style);
    wm->SetFocus(edit.get());
    Drain();
    seen().clear();
    return edit;
  }

  bool hadDriver = false;
  std::string oldDriver;
};

TEST_F(EditGL, TypingStopsAtCapacity) {
  auto edit = Make(8, "", 0);
  // The capacity includes the terminator: of ten typed characters, seven fit into 8.
  Type("abcdefghij");
  Drain();
  EXPECT_STREQ(edit->GetText(), "abcdefg");
  EXPECT_EQ(edit->GetCursorColumn(), 7);
  EXPECT_TRUE(edit->IsModified());
}

TEST_F(EditGL, EnterInOneLineSendsOneEventAndNoNewline) {
  auto edit = Make(32, "ab", 0);
  Key(SDL_SCANCODE_END);
  Key(SDL_SCANCODE_RETURN);
  Drain();
  EXPECT_STREQ(edit->GetText(), "ab");
  const auto events = Seen(QEVENT_CLICK, edit.get());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, 13);
}

TEST_F(EditGL, AutoIndentAfterBraceAndClosingBraceBacksOut) {
  auto edit = Make(256, "", QEdit::MULTI_LINE | QEdit::SCROLLS, 200);
  edit->SetAutoIndent(true);
  // The inserted line is indented by two. Enter after the brace adds two more, which puts the
  // cursor in column 4, and the closing brace takes those two away again.
  edit->InsertText("  {", true);
  Key(SDL_SCANCODE_RETURN);
  Drain();
  EXPECT_STREQ(edit->GetText(), "  {\n    ");
  EXPECT_EQ(edit->GetCursorColumn(), 4);
  ModKey(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, SDL_SCANCODE_RIGHTBRACKET);  // "}"
  Drain();
  EXPECT_STREQ(edit->GetText(), "  {\n  }");
}

TEST_F(EditGL, ShiftRightSelectsAndBackspaceDeletesTheSelection) {
  auto edit = Make(32, "abcdef", QEdit::MULTI_LINE, 100);
  Key(SDL_SCANCODE_HOME);
  for (int i = 0; i < 3; i++)
    ModKey(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, SDL_SCANCODE_RIGHT);
  Drain();
  EXPECT_EQ(edit->GetSelection(), "abc");
  Key(SDL_SCANCODE_BACKSPACE);
  Drain();
  EXPECT_STREQ(edit->GetText(), "def");
  EXPECT_EQ(edit->GetCursorColumn(), 0);
}

TEST_F(EditGL, FindIgnoresCaseAndRefusesLongTexts) {
  auto edit = Make(64, "xx AB yy ab", QEdit::MULTI_LINE, 100);
  // The matches lie at offsets 3 and 9. Repeating the call moves on from the current match, and
  // the third call fails because the search does not wrap round to the start.
  EXPECT_TRUE(edit->Find("ab"));
  EXPECT_EQ(edit->GetCursorOffset(), 3);
  EXPECT_TRUE(edit->Find("ab"));
  EXPECT_EQ(edit->GetCursorOffset(), 9);
  EXPECT_FALSE(edit->Find("ab"));
  EXPECT_TRUE(edit->Find("AB", 4));  // backwards
  EXPECT_EQ(edit->GetCursorOffset(), 3);
  WarningCapture warnings;
  // The overlong text is refused with one warning rather than being cut and searched for.
  EXPECT_FALSE(edit->Find(std::string(80, 'a').c_str()));
  EXPECT_EQ(warnings.Count("find string too big"), 1);
  EXPECT_FALSE(edit->Find(""));
}

TEST_F(EditGL, GotoChecksBothEndsOfTheText) {
  auto edit = Make(64, "one\ntwo\nthree", QEdit::MULTI_LINE | QEdit::SCROLLS, 100);
  // Offset 8 is the first letter of "three": two lines of three letters plus their newlines come
  // before it. Lines count from 0.
  EXPECT_TRUE(edit->Goto(8));
  EXPECT_EQ(edit->GetCursorTextLine(), 2);
  EXPECT_EQ(edit->GetCursorColumn(), 0);
  WarningCapture warnings;
  EXPECT_FALSE(edit->Goto(-1));
  EXPECT_FALSE(edit->Goto(100));
  EXPECT_EQ(warnings.Total(), 2);
  // A refused Goto leaves the cursor where the last valid one put it.
  EXPECT_EQ(edit->GetCursorOffset(), 8);
}

TEST_F(EditGL, OverwriteKeepsTheColon) {
  // The spinner's style: no selection, so focusing does not select all.
  auto edit = Make(16, "12:34",
                   QEdit::OVERWRITE | QEdit::KEEP_DOT | QEdit::KEEP_COLON | QEdit::NO_SELECTION);
  // Offset 2 is the colon itself. Typing there inserts in front of it instead of replacing it, so
  // the text grows by one character.
  edit->Goto(2);
  Type("5");
  Drain();
  EXPECT_STREQ(edit->GetText(), "125:34");
  Key(SDL_SCANCODE_RIGHT);  // past the colon: the digit after it is overwritten
  Type("6");
  Drain();
  EXPECT_STREQ(edit->GetText(), "125:64");
}

TEST_F(EditGL, CopyAndPasteThroughTheClipboard) {
  // The test is skipped without a display, since SetUp() then leaves the driver alone.
  if (!getenv("DISPLAY")) GTEST_SKIP() << "the clipboard needs an X display";
  auto edit = Make(64, "hello world", QEdit::MULTI_LINE, 100);
  edit->Goto(0);
  for (int i = 0; i < 5; i++)
    ModKey(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, SDL_SCANCODE_RIGHT);
  ModKey(SDL_SCANCODE_LCTRL, KMOD_LCTRL, SDL_SCANCODE_C);
  Drain();
  const std::string clip = osClipboardGetText();
  EXPECT_EQ(clip, "hello");
  // End drops the selection, so the paste appends: 11 characters plus 5 put the cursor in column
  // 16.
  Key(SDL_SCANCODE_END);
  ModKey(SDL_SCANCODE_LCTRL, KMOD_LCTRL, SDL_SCANCODE_V);
  Drain();
  EXPECT_STREQ(edit->GetText(), "hello worldhello");
  EXPECT_EQ(edit->GetCursorColumn(), 16);
}

// Both edits occupy the same place and are painted without focus, so that focus-dependent drawing
// stays out of the count. Equal amounts of black then mean that "abc" looks like three stars.
TEST_F(EditGL, PasswordDrawsAStarPerCharacter) {
  const QRect box(24, 24, 120, 16);
  auto stars = Make(16, "***", 0);
  wm->SetFocus(nullptr);
  Drain();
  PaintAll();
  const int starInk = CountColour(box, {0, 0, 0});
  stars.reset();
  auto secret = Make(16, "abc", QEdit::PASSWORD);
  wm->SetFocus(nullptr);
  Drain();
  PaintAll();
  // Without this check, two blank boxes would also compare as equal.
  EXPECT_GT(starInk, 0);
  EXPECT_EQ(CountColour(box, {0, 0, 0}), starInk);
}

}  // namespace
