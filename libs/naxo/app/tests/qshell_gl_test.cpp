/*
 * Starts whole applications on an offscreen video driver and checks how the shell and the back
 * canvas are placed, parented, swapped and painted. The QBUGS variable is fixed before an
 * application is created, because it decides whether the back canvas gets an OS window of its own.
 * Rectangles are likewise set before Create. Paint tests clear the shell to black, run one paint
 * path and read pixels back, so black means that nothing was drawn there. Each test deletes its
 * application, which also ends the back canvas.
 */
#include "naxo/app/qshell.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>

#include "naxo/app/qapp.h"
#include "naxo/app/qbc.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qgroup.h"
#include "naxo/app/qwindowmanager.h"
#include "naxo/app/qxwindow.h"
#include "testsupport/readback.h"
#include "testsupport/warningcapture.h"

namespace {

using Rgb = std::array<int, 3>;

// Sets or clears an environment variable for one scope.
class EnvScope {
 public:
  // The old value is copied into a string because setenv may invalidate the pointer that getenv
  // returned. hadValue keeps a variable that was unset apart from one that was set but empty.
  EnvScope(const char* pname, const char* value) : name(pname) {
    const char* old = getenv(pname);
    hadValue = old != nullptr;
    if (old) previous = old;
    if (value)
      setenv(pname, value, 1);
    else
      unsetenv(pname);
  }
  ~EnvScope() {
    if (hadValue)
      setenv(name, previous.c_str(), 1);
    else
      unsetenv(name);
  }
  // A copy would restore the variable a second time, possibly after a later scope had changed it.
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the scope; the string literals used here
  // do.
  const char* name;
  std::string previous;
  bool hadValue = false;
};

// The caller owns the result. The last argument 0 of setenv lets a driver already chosen in the
// environment win. A null bcRect selects the default back canvas.
QApp* MakeApp(int width, int height, QRect* bcRect) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto* app = new QApp("shelltest", "Shell test");
  QRect rect(0, 0, width, height);
  app->SetWindowRect(&rect);
  app->SetBCRect(bcRect);
  app->Create();
  return app;
}

void ExpectRect(const QRect& r, const QRect& want, const char* what) {
  EXPECT_EQ(r.x, want.x) << what;
  EXPECT_EQ(r.y, want.y) << what;
  EXPECT_EQ(r.width, want.width) << what;
  EXPECT_EQ(r.height, want.height) << what;
}

TEST(QBCGL, BackCanvasAndFrameTakeTheirRectangles) {
  EnvScope bugs("QBUGS", nullptr);
  QRect small(10, 12, 320, 240);
  struct Case {
    QRect* bcRect;
    // The frame reaches 2 pixels beyond the canvas on each side: 10 - 2 = 8 for the left edge and
    // 320 + 4 = 324 for the width.
    QRect bc, frame;
  } cases[] = {
      {nullptr, {45, 45, 768, 576}, {43, 43, 772, 580}},  // size type 1
      {&small, {10, 12, 320, 240}, {8, 10, 324, 244}},    // size type 5 keeps the size
  };
  for (const Case& c : cases) {
    QApp* app = MakeApp(1024, 768, c.bcRect);
    QBC* bc = app->GetBC();
    ASSERT_NE(bc, nullptr);
    ExpectRect(bc->GetRect(), c.bc, "back canvas");
    ASSERT_NE(bc->GetRealWindow(), nullptr);
    EXPECT_EQ(bc->GetRealWindow()->GetParent(), app->GetShell()->GetRealWindow());
    EXPECT_EQ(bc->GetRealWindow()->GetWidth(), c.bc.width);
    ASSERT_NE(bc->GetFrame(), nullptr);
    ExpectRect(bc->GetFrame()->GetRect(), c.frame, "frame");
    EXPECT_EQ(bc->GetFrame()->GetParent(), static_cast<QWindow*>(app->GetShell()));
    EXPECT_TRUE(app->GetWindowManager()->Contains(bc->GetFrame()));
    delete app;
  }
}

TEST(QBCGL, OneGLBugMakesASoftBackCanvas) {
  // ONEGL is found inside a comma-separated list, after an entry that has nothing to do with it.
  EnvScope bugs("QBUGS", "FOO,ONEGL");
  WarningCapture w;
  QRect rect(20, 20, 100, 80);
  QApp* app = MakeApp(320, 240, &rect);
  QBC* bc = app->GetBC();
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(w.Count("QBC: Soft window for Banshee!"), 1);
  EXPECT_FALSE(bc->IsRealX());
  EXPECT_EQ(bc->GetRealWindow(), nullptr);
  // A soft back canvas has no OS window of its own and draws in the shell's.
  EXPECT_EQ(bc->GetXWindow(), app->GetShell()->GetRealWindow());
  delete app;
}

TEST(QBCGL, RootRectanglesAddTheOsWindowsAbove) {
  EnvScope bugs("QBUGS", nullptr);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // Built by hand rather than with MakeApp, which places the shell at (0, 0); a shell at (100, 50)
  // is needed to show that its offset is added.
  auto* app = new QApp("shelltest", "Shell test");
  QRect rect(100, 50, 400, 300);
  app->SetWindowRect(&rect);
  QRect bcRect(45, 40, 100, 80);
  app->SetBCRect(&bcRect);
  app->Create();
  auto soft = std::make_unique<QWindow>(app->GetShell(), 10, 20, 30, 30);
  ASSERT_TRUE(soft->Create());
  // A soft window: its place plus the shell's; the back canvas: its own
  // place in the shell plus the shell's, counted once.
  const QRect softRoot = soft->GetRootRect();
  EXPECT_EQ(softRoot.x, 110);
  EXPECT_EQ(softRoot.y, 70);
  EXPECT_EQ(softRoot.width, 30);
  const QRect bcRoot = app->GetBC()->GetRootRect();
  // 100 + 45 = 145 and 50 + 40 = 90. Counting the shell twice would give 245 and 140.
  EXPECT_EQ(bcRoot.x, 145);
  EXPECT_EQ(bcRoot.y, 90);
  // The soft window has the shell as its parent, so it must go before the application that holds
  // the shell.
  soft.reset();
  delete app;
}

// These live outside the attachment because they are read after it has been destroyed. The test
// resets them before use.
int swaps = 0;
bool attachmentGone = false;

class CountingAttachment : public QBCAttachment {
 public:
  ~CountingAttachment() override { attachmentGone = true; }
  const char* GetClassName() const override { return "CountingAttachment"; }
  void Swapped() override { swaps++; }
};

TEST(QBCGL, AnAttachedObjectFollowsTheSwapsAndGoesWithTheBackCanvas) {
  EnvScope bugs("QBUGS", nullptr);
  QRect rect(20, 20, 100, 80);
  QApp* app = MakeApp(320, 240, &rect);
  swaps = 0;
  attachmentGone = false;
  // The back canvas takes ownership: the test never deletes the object, yet its destructor runs
  // along with the application.
  app->GetBC()->Attach(new CountingAttachment());
  app->GetBC()->Swap();
  EXPECT_EQ(swaps, 1);
  delete app;  // twenty cleared frames, then the object
  EXPECT_EQ(swaps, 21);
  EXPECT_TRUE(attachmentGone);
}

// The shell is 200 x 150 with the back canvas at (10, 10), 100 x 80; the expected pixel positions
// below follow from these numbers.
class ShellPaintGL : public ::testing::Test {
 protected:
  void SetUp() override {
    QRect rect(10, 10, 100, 80);
    app = MakeApp(kW, kH, &rect);
    shell = app->GetShell();
    shell->GetCanvas()->Select();
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override { delete app; }
  Rgb Pixel(int x, int y) {
    // Reading back uses the GL context that is current, so the shell's canvas is selected each
    // time; painting other windows may have switched it.
    shell->GetCanvas()->Select();
    return tsBackRgb(x, y, kH);
  }

  static constexpr int kW = 200;
  static constexpr int kH = 150;
  // As a member it is set before SetUp creates the application and restored only after TearDown
  // has deleted it.
  EnvScope bugs{"QBUGS", nullptr};
  QApp* app = nullptr;
  QShell* shell = nullptr;
};

const Rgb kFace = {212, 208, 200};
const Rgb kDark = {70, 70, 70};
const Rgb kBlack = {0, 0, 0};

TEST_F(ShellPaintGL, PaintFillsTheBackgroundAndFramesTheShell) {
  shell->Paint(0);
  EXPECT_EQ(Pixel(0, 0), kFace);  // the frame leaves its corners
  EXPECT_EQ(Pixel(1, 0), kDark);
  EXPECT_EQ(Pixel(kW - 1, 5), kDark);
  EXPECT_EQ(Pixel(1, 1), (Rgb{164, 164, 164}));
  EXPECT_EQ(Pixel(2, 2), (Rgb{252, 252, 252}));
  EXPECT_EQ(Pixel(100, 140), kFace);
  // The window manager then paints the back canvas's frame on the shell.
  app->GetWindowManager()->PaintWindows();
  // The top edge runs along y 8 and the right edge lies at x 8 + 104 - 1 = 111.
  EXPECT_EQ(Pixel(9, 8), kDark);  // frame at (8, 8), 104 x 84
  EXPECT_EQ(Pixel(8, 8), kFace);  // its corner
  EXPECT_EQ(Pixel(111, 50), kDark);
}

TEST_F(ShellPaintGL, ExposeRepaintsItsRectAndTheFrame) {
  // The rectangle covers x 50..69 and y 60..69, so (70, 60) and (50, 59) are the first pixels
  // outside it and stay black.
  EXPECT_TRUE(shell->Expose(50, 60, 20, 10));
  EXPECT_EQ(Pixel(50, 60), kFace);
  EXPECT_EQ(Pixel(69, 69), kFace);
  EXPECT_EQ(Pixel(70, 60), kBlack);
  EXPECT_EQ(Pixel(50, 59), kBlack);
  EXPECT_EQ(Pixel(5, 0), kDark);
  // The frame skips its corners, and no background was painted here, so the clear colour shows
  // through. After a full Paint this pixel has the face colour.
  EXPECT_EQ(Pixel(0, 0), kBlack);
}

}  // namespace
