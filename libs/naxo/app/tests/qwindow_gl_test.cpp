/*
 * Checks window placement, focus order, modal dialogs, paint order and background tiling with
 * small probe windows on a real shell. Mouse and keyboard input is injected at the OS window, so
 * it takes the whole path through the event queue and the window manager. What a window handles
 * itself is written to a shared trail, and what reaches the program's event procedure is kept in a
 * list; comparing the two shows who got an event. The fixture drains the queue between steps and
 * destroys its windows before the application.
 */
#include "naxo/app/qwindow.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qwindowmanager.h"
#include "naxo/app/qxwindow.h"
#include "platform/os/osevent.h"
#include "testsupport/appwindow.h"
#include "testsupport/readback.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

std::vector<QEvent> programSaw;
std::string trail;

// Keeps a copy of the event, as the list is read long after the call has returned.
bool RecordProgram(QEvent* e) {
  programSaw.push_back(*e);
  return false;
}

// Takes button presses and records its name on paints and presses.
class Probe : public QWindow {
 public:
  Probe(QWindow* parent, const char* pname, int x, int y, int w = 20, int h = 20)
      : QWindow(parent, x, y, w, h), name(pname) {}
  void Paint(int) override { trail += name; }
  bool ButtonPress(int, int, int) override {
    // Paints and presses leave the same mark, so tests clear the trail or check it at points where
    // only one kind is expected. Returning true takes the press, which then does not reach the
    // program.
    trail += name;
    return true;
  }
  std::string name;
};

class WindowGL : public ::testing::Test {
 protected:
  void SetUp() override {
    programSaw.clear();
    trail.clear();
    ASSERT_NE(tsOpenShellContext(&app, "windowtest", 200, 150), nullptr);
    shell = app->GetShell();
    wm = app->GetWindowManager();
    app->SetEventProc(RecordProgram);
    // Opening the window queues events of its own. They are delivered here and then dropped, so
    // that tests see only what they cause.
    Drain();
    programSaw.clear();
  }
  void TearDown() override {
    // The windows are children of the shell, so they must be gone before the application takes the
    // shell down.
    windows.clear();
    delete app;
  }
  void Drain() {
    // ProcessEvent returns 2 once nothing is left to process.
    while (app->ProcessEvent() != 2) {
    }
  }
  // The fixture owns the window. The returned pointer stays good while the vector grows, since
  // only the unique_ptr moves, but not after the entry is popped or cleared.
  Probe* Make(QWindow* parent, const char* name, int x, int y, int w = 20, int h = 20) {
    windows.push_back(std::make_unique<Probe>(parent, name, x, y, w, h));
    Probe* p = windows.back().get();
    EXPECT_TRUE(p->Create());
    return p;
  }
  OsWindow* Handle() const { return shell->GetXWindow()->GetHandle(); }
  // The registered windows from the front, by name; the shell is "S".
  std::string Order() const {
    std::string s;
    for (int i = 0; i < wm->GetCount(); i++) {
      QWindow* w = wm->GetWindow(i);
      // The cast holds only because every registered window other than the shell is a Probe here;
      // a test that registers another type must not call this.
      s += w == shell ? std::string("S") : static_cast<Probe*>(w)->name;
    }
    return s;
  }
  std::vector<QEvent> ProgramPresses() const {
    std::vector<QEvent> keys;
    // Releases, focus changes and other events are left out, so that tests can count presses
    // alone.
    for (const QEvent& e : programSaw)
      if (e.type == QEVENT_KEY_PRESS || e.type == QEVENT_BUTTON_PRESS) keys.push_back(e);
    return keys;
  }

  QApp* app = nullptr;
  QShell* shell = nullptr;
  QWindowManager* wm = nullptr;
  std::vector<std::unique_ptr<Probe>> windows;
};

TEST_F(WindowGL, MovesAreRelativeToTheParentUnlessItIsTheShell) {
  Probe* panel = Make(shell, "P", 100, 50, 80, 80);
  struct Case {
    QWindow* parent;
    int x, y;
    // Under the shell the position is used as it stands; under the panel its corner is added: 100
    // + 10 = 110 and 50 + 20 = 70.
    QRect rect;
  } cases[] = {{shell, 10, 20, {10, 20, 20, 20}}, {panel, 10, 20, {110, 70, 20, 20}}};
  for (const Case& c : cases) {
    Probe* w = Make(c.parent, "w", 0, 0);
    w->Move(c.x, c.y);
    const QRect r = w->GetRect();
    EXPECT_EQ(r.x, c.rect.x);
    EXPECT_EQ(r.y, c.rect.y);
    const QRect rel = w->GetRelativeRect();
    EXPECT_EQ(rel.x, c.x);
    EXPECT_EQ(rel.y, c.y);
  }
  // The child follows when its parent moves.
  Probe* child = windows.back().get();
  panel->Move(30, 40);
  // Recomputes the child from its relative place: 30 + 10 = 40 and 40 + 20 = 60.
  wm->UpdateChildPositions(panel, false);
  EXPECT_EQ(child->GetRect().x, 40);
  EXPECT_EQ(child->GetRect().y, 60);
  child->MoveBy(5, -5);
  EXPECT_EQ(child->GetRect().x, 45);
  // The child is now at y 55, and 55 - 40 = 15 from the panel's top.
  EXPECT_EQ(child->GetRelativeRect().y, 15);
}

TEST_F(WindowGL, TabOrderWrapsBothWays) {
  // Created in the order 3, 1, 2, so that following the order of creation instead of the tab index
  // would fail.
  Probe* three = Make(shell, "3", 0, 0);
  Probe* one = Make(shell, "1", 30, 0);
  Probe* two = Make(shell, "2", 60, 0);
  three->SetTabIndex(3);
  one->SetTabIndex(1);
  two->SetTabIndex(2);
  wm->SetFocus(three);
  wm->FocusNext();
  EXPECT_EQ(wm->GetFocus(), one);
  wm->FocusNext();
  EXPECT_EQ(wm->GetFocus(), two);
  wm->SetFocus(one);
  wm->FocusPrev();
  EXPECT_EQ(wm->GetFocus(), three);
  // Hidden windows are passed over.
  two->Hide();
  wm->SetFocus(one);
  wm->FocusNext();
  EXPECT_EQ(wm->GetFocus(), three);
  two->Show();

  Probe* late = Make(shell, "4", 90, 0);
  // An index of -2 asks for the place after the highest one in use: 4 after 3 here, and 0 once no
  // window is left in the order.
  late->SetTabIndex(-2);
  EXPECT_EQ(late->GetTabIndex(), 4);
  for (auto& w : windows)
    w->RemoveFromTabOrder();
  late->SetTabIndex(-2);
  EXPECT_EQ(late->GetTabIndex(), 0);

  // Focus changes arrive as queued events; removing the focus window leaves none.
  Drain();
  wm->SetFocus(late);
  // Destroys the focus window while the event from SetFocus is still queued. If that event stayed,
  // the Drain below would deliver it to a window that no longer exists.
  windows.pop_back();
  EXPECT_EQ(wm->GetFocus(), nullptr);
  Drain();
  WarningCapture w;
  // Never created, so the window manager does not know it and refuses to remove it.
  Probe loose(shell, "x", 0, 0);
  EXPECT_FALSE(wm->RemoveWindow(&loose));
  EXPECT_EQ(w.Count("QWindowManager:RemoveWindow: win"), 1);
}

TEST_F(WindowGL, TabKeysThroughTheWindowSystemMoveTheFocusAndCtrlTabDoesNot) {
  Probe* first = Make(shell, "a", 0, 0);
  Probe* second = Make(shell, "b", 30, 0);
  first->SetTabIndex(0);
  second->SetTabIndex(1);
  wm->SetFocus(first);
  Drain();
  osInjectKey(Handle(), SDL_SCANCODE_TAB, true);
  osInjectKey(Handle(), SDL_SCANCODE_TAB, false);
  Drain();
  EXPECT_EQ(wm->GetFocus(), second);
  // A Tab that moves the focus is used up and not passed on to the program.
  EXPECT_TRUE(ProgramPresses().empty());

  osInjectKey(Handle(), SDL_SCANCODE_LCTRL, true);
  osInjectKey(Handle(), SDL_SCANCODE_TAB, true, KMOD_LCTRL);
  Drain();
  EXPECT_EQ(wm->GetFocus(), second);
  const std::vector<QEvent> presses = ProgramPresses();
  // The Ctrl key counts as a press of its own, so the Tab is the second entry.
  ASSERT_EQ(presses.size(), 2u);
  // Tab's code 9 combined with the Ctrl bit 0x40000.
  EXPECT_EQ(presses[1].code, 0x40009);

  // With tab navigation off, Tab reaches the program too.
  osInjectKey(Handle(), SDL_SCANCODE_TAB, false, KMOD_LCTRL);
  osInjectKey(Handle(), SDL_SCANCODE_LCTRL, false);
  Drain();
  programSaw.clear();
  wm->DisableTabFocus();
  osInjectKey(Handle(), SDL_SCANCODE_TAB, true);
  Drain();
  EXPECT_EQ(wm->GetFocus(), second);
  ASSERT_EQ(ProgramPresses().size(), 1u);
  EXPECT_EQ(ProgramPresses()[0].code, 9);
}

TEST_F(WindowGL, AModalDialogDeclinesPressesForOtherOwnersAndStaysInFront) {
  Probe* other = Make(shell, "O", 10, 10);
  // Made without the fixture's helper because the flag and the owner are set before Create.
  auto dialogWindow = std::make_unique<Probe>(shell, "D", 100, 10, 60, 60);
  Probe* dialog = dialogWindow.get();
  dialog->SetFlags(QWindow::MODAL_CANDIDATE);
  dialog->SetOwner(dialog);
  ASSERT_TRUE(dialog->Create());
  Probe* button = Make(dialog, "B", 10, 10);
  // A child takes over its parent's owner, and that is how the button counts as part of the
  // dialog.
  EXPECT_EQ(button->GetOwner(), dialog);
  Probe* late = Make(shell, "L", 10, 100);
  // New windows go in front, so the latest comes first and the shell last.
  EXPECT_EQ(Order(), "LBDOS");

  wm->SetModalDialog(dialog, true);
  // The dialog and its button move to the front together and keep their order; the others keep
  // theirs behind them.
  EXPECT_EQ(Order(), "BDLOS");
  // A window added later goes behind the dialog's windows.
  Probe* later = Make(shell, "N", 40, 100);
  EXPECT_EQ(Order(), "BDNLOS");
  (void)later;
  (void)late;

  osInjectMouseButton(Handle(), 1, true, 15, 15);  // on the other window
  osInjectMouseButton(Handle(), 1, false, 15, 15);
  Drain();
  // The window under the pointer is not called, but the program still sees the press, with that
  // window as its target.
  EXPECT_EQ(trail, "");
  ASSERT_EQ(ProgramPresses().size(), 1u);
  EXPECT_EQ(ProgramPresses()[0].target, other);

  // Another button, so that the two presses do not make a double click.
  osInjectMouseButton(Handle(), 3, true, 115, 25);  // on the dialog's button
  Drain();
  EXPECT_EQ(trail, "B");
  // Still the one press from before: the button took this one.
  EXPECT_EQ(ProgramPresses().size(), 1u);

  // A window that may not be modal clears it.
  wm->SetModalDialog(other, true);
  EXPECT_EQ(wm->GetModalDialog(), nullptr);
  // The button is a child of the dialog and is held in this list, so the list is emptied before
  // the dialog goes.
  windows.clear();
  dialogWindow.reset();
}

TEST_F(WindowGL, PaintWindowsNeedsThreeWindowsAndPaintsTheFrontLast) {
  Make(shell, "a", 0, 0);
  wm->PaintWindows();  // the shell and one window: nothing
  EXPECT_EQ(trail, "");
  Make(shell, "b", 30, 0);
  wm->PaintWindows();
  // The older window lies behind and is painted first, so that newer ones can cover it.
  EXPECT_EQ(trail, "ab");
  trail.clear();
  // A hidden window is skipped but still counts towards the three that painting needs.
  windows[0]->Hide();
  wm->PaintWindows();
  EXPECT_EQ(trail, "b");
}

class BackgroundGL : public WindowGL {
 protected:
  static std::vector<unsigned char> Pixel(int x, int y) {
    // 150 is the height of the shell that SetUp opened; the two must change together. Alpha is
    // left out of the comparison.
    const tsRgba p = tsBackPixel(x, y, 150);
    return {static_cast<unsigned char>(p[0]), static_cast<unsigned char>(p[1]),
            static_cast<unsigned char>(p[2])};
  }
  void Clear() {
    // Selecting the canvas makes its GL context current, so that the clear and later reads apply
    // to the shell.
    shell->GetCanvas()->Select();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  TempDir dir;
};

// A 3 x 2 tile whose pixel (x, y) from the top is (40x + 10, 100y + 20, 5).
std::vector<unsigned char> TileAt(int x, int y) {
  // The remainders repeat the tile without end, so the expected colour can be asked for at a
  // position anywhere in the window.
  return {static_cast<unsigned char>(40 * (x % 3) + 10),
          static_cast<unsigned char>(100 * (y % 2) + 20), 5};
}

TEST_F(BackgroundGL, TheImageTilesFromTheWindowCorner) {
  QBitMap tile(32, 3, 2);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++) {
      const std::vector<unsigned char> c = TileAt(x, y);
      tile.SetColorAt(x, y, QColor(c[0], c[1], c[2], 255));
    }
  ASSERT_TRUE(tile.Write("tile.tga", QBitMap::FORMAT_TGA));
  wm->SetBackgroundImage("tile.tga");
  ASSERT_NE(wm->GetBackgroundImage(), nullptr);

  Probe* w = Make(shell, "w", 10, 5, 20, 10);
  Clear();
  w->PaintBackground();
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 20; x++)
      ASSERT_EQ(Pixel(10 + x, 5 + y), TileAt(x, y)) << x << "," << y;
  // The window covers x 10..29, so 9 and 30 are the nearest columns outside it and must stay
  // black.
  EXPECT_EQ(Pixel(9, 5), (std::vector<unsigned char>{0, 0, 0}));
  EXPECT_EQ(Pixel(30, 5), (std::vector<unsigned char>{0, 0, 0}));

  // Part of a window: the tiles keep their places.
  Clear();
  // Given relative to the window: it starts at shell pixel (14, 8) and ends at (18, 11), which is
  // (8, 6) in the window. There 8 % 3 = 2 and 6 % 2 = 0, so the colour is (90, 20, 5).
  const QRect part(4, 3, 5, 4);
  wm->PaintBackground(w, &part);
  EXPECT_EQ(Pixel(14, 8), TileAt(4, 3));
  EXPECT_EQ(Pixel(18, 11), TileAt(8, 6));
  EXPECT_EQ(Pixel(13, 8), (std::vector<unsigned char>{0, 0, 0}));

  // A window that wants its colour, and an image that cannot be read, get
  // the panel colour.
  const std::vector<unsigned char> face = {212, 208, 200};
  w->SetFlags(QWindow::FORCE_BACKGROUND);
  Clear();
  w->PaintBackground();
  EXPECT_EQ(Pixel(10, 5), face);
  w->ClearFlags(QWindow::FORCE_BACKGROUND);
  WarningCapture quiet;
  // A failed load also drops the image set before, so the old tile does not linger.
  wm->SetBackgroundImage("missing.tga");
  EXPECT_EQ(wm->GetBackgroundImage(), nullptr);
  Clear();
  w->PaintBackground();
  // The far corner of the window, 10 + 19 and 5 + 9, shows that the colour fills all of it.
  EXPECT_EQ(Pixel(29, 14), face);
  // No background at all.
  w->SetFlags(QWindow::NO_BACKGROUND);
  Clear();
  w->PaintBackground();
  EXPECT_EQ(Pixel(10, 5), (std::vector<unsigned char>{0, 0, 0}));
}

}  // namespace
