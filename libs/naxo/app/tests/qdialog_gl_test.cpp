/*
 * Text, string and progress dialogs are run against a live widget shell and answered with injected
 * keys, mouse moves and a close request. A call such as Execute() hands back only the final
 * answer, so the tests put their input into steps() beforehand and check the result, the caller's
 * buffer or the widget positions afterwards. The drag and progress tests skip that loop and
 * deliver input themselves through Drain() or Poll().
 */
#include "naxo/app/qdialog.h"

#include <cstring>
#include <memory>

#include "naxo/app/qbutton.h"
#include "naxo/app/qedit.h"
#include "naxo/app/qprogressdialog.h"
#include "naxo/app/qstringdialog.h"
#include "naxo/app/qtextdialog.h"
#include "naxo/app/qtitlebar.h"
#include "naxo/app/tests/widgetfixture.h"

namespace {

class DialogGL : public WidgetFixture {};

TEST_F(DialogGL, TextDialogAnswersEnterEscapeAndClose) {
  struct Case {
    const char* name;
    int flags;
    std::function<void()> input;
    int result;
  } cases[] = {
      {"enter", 0, [this] { Key(SDL_SCANCODE_RETURN); }, 1},
      {"escape with cancel", 0, [this] { Key(SDL_SCANCODE_ESCAPE); }, 2},
      {"escape, OK only", QTextDialog::OK_ONLY, [this] { Key(SDL_SCANCODE_ESCAPE); }, 1},
      {"close request", 0, [this] { osInjectClose(Handle()); }, 2},
  };
  for (const Case& c : cases) {
    // Queued first, because the test gets no control back until the dialog has been answered.
    steps().push_back(c.input);
    EXPECT_EQ(QRunTextDialog("Question", "Go on?", c.flags), c.result) << c.name;
    Drain();
  }
}

TEST_F(DialogGL, DialogDeletedWhileRunningEndsItsLoop) {
  const QRect r(100, 150, 300, 140);
  auto* dialog = new QTextDialog(shell, &r, "Question", "Go on?", 0);
  // The dialog is freed inside its own Execute(), which must still return a value and leave no
  // modal dialog registered. It lives on the heap because this step owns the deletion.
  steps().push_back([&] { delete dialog; });
  EXPECT_EQ(dialog->Execute(), QTextDialog::RESULT_CANCEL);
  EXPECT_EQ(wm->GetModalDialog(), nullptr);
}

TEST_F(DialogGL, StringDialogFillsTheBufferWithinItsSize) {
  char buffer[16];
  // The Z bytes act as a guard: with a size of 8, seven characters and the terminator fill indexes
  // 0 to 7, so index 8 must still hold Z.
  memset(buffer, 'Z', sizeof buffer);
  strcpy(buffer, "old");
  steps().push_back([&] {
    Type("abcdefghijk");
    Key(SDL_SCANCODE_RETURN);
  });
  EXPECT_EQ(QRunStringDialog("Name", "Your name", buffer, 8), 1);
  EXPECT_STREQ(buffer, "abcdefg");
  EXPECT_EQ(buffer[8], 'Z');

  strcpy(buffer, "keep");
  steps().push_back([&] {
    Type("xyz");
    Key(SDL_SCANCODE_ESCAPE);
  });
  EXPECT_EQ(QRunStringDialog("Name", "Your name", buffer, 8), 0);
  EXPECT_STREQ(buffer, "keep");
}

TEST_F(DialogGL, SeveralLinesTakeEnterAsNewlineAndAltOAsOK) {
  char buffer[64] = "";
  const QRect r(50, 50, 400, 250);
  QStringDialog dialog(shell, &r, "Notes", "Text", buffer, sizeof buffer, 3);
  // 0x4F is the letter O. OK needs a shortcut here because Enter goes into the text.
  EXPECT_EQ(dialog.GetOKButton()->GetShortcut(), 0x4F | QKEY_ALT);
  steps().push_back([&] {
    Type("a");
    Key(SDL_SCANCODE_RETURN);
    Type("b");
    ModKey(SDL_SCANCODE_LALT, KMOD_LALT, SDL_SCANCODE_O);
  });
  EXPECT_EQ(dialog.Execute(), 1);
  EXPECT_STREQ(buffer, "a\nb");
}

TEST_F(DialogGL, DraggingTheTitleBarMovesTheChildren) {
  const QRect r(100, 150, 300, 140);
  QTextDialog dialog(shell, &r, "Drag", "me", 0);
  Drain();
  const QRect ok = dialog.GetOKButton()->GetRect();
  const QRect bar = dialog.GetTitleBar()->GetRect();
  Move(bar.x + 20, bar.y + 5);
  Press(bar.x + 20, bar.y + 5);
  // The pointer travels from (20, 5) to (70, 45) within the bar, a shift of (50, 40), so the
  // dialog goes from (100, 150) to (150, 190).
  Move(bar.x + 45, bar.y + 25);
  Move(bar.x + 70, bar.y + 45);
  Release(bar.x + 70, bar.y + 45);
  Drain();
  EXPECT_EQ(dialog.GetRect().x, 150);
  EXPECT_EQ(dialog.GetRect().y, 190);
  EXPECT_EQ(dialog.GetOKButton()->GetRect().x, ok.x + 50);
  EXPECT_EQ(dialog.GetOKButton()->GetRect().y, ok.y + 40);
  EXPECT_FALSE(dialog.IsDragging());
}

TEST_F(DialogGL, ProgressDialogStaysCancelledAfterEscape) {
  const QRect r(100, 150, 300, 140);
  QProgressDialog dialog(shell, &r, "Work", "Working");
  EXPECT_TRUE(dialog.Poll());
  dialog.SetProgress(5000, 20000);
  Key(SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(dialog.Poll());
  // No new input arrives before this call, so the cancelled state must persist between polls.
  EXPECT_FALSE(dialog.Poll());
}

}  // namespace
