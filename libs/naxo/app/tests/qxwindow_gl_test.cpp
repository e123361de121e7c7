#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qbc.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "platform/os/oswindow.h"
#include "testsupport/warningcapture.h"

namespace {

// SDL's offscreen driver: a full-screen window here cannot disturb the X
// server that the other tests share.
class QXWindowOffscreen : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
};

TEST_F(QXWindowOffscreen, NearFullScreenShellIsOnePixelShorterThanTheMode) {
  auto* app = new QApp("full", "Full screen");
  QRect rect(0, 0, 640, 480);
  app->SetWindowRect(&rect);
  app->GetMode()->flags = QAppMode::NEAR_FULL_SCREEN;
  app->PrefFullScreen();
  app->DisableBC();
  WarningCapture messages;
  app->Create();
  // The offscreen display has no 640 x 480 mode to switch to.
  EXPECT_EQ(messages.Count("QXWindow: Can't set fullscreen mode 640x480x32"), 1);
  QXWindow* xw = app->GetShell()->GetXWindow();
  EXPECT_NE(xw->GetFlags() & QXWindow::FULL_SCREEN, 0);
  int width = 0, height = 0;
  osGetWindowSize(xw->GetHandle(), &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 479);
  delete app;
}

TEST_F(QXWindowOffscreen, FrameButtonsAndNotImplementedOperations) {
  auto* app = new QApp("frame", "Frame");
  QRect rect(0, 0, 200, 100);
  app->SetWindowRect(&rect);
  app->NoMaximizeBox();
  app->DisableBC();
  app->Create();
  QXWindow* xw = app->GetShell()->GetXWindow();
  EXPECT_FALSE(osHasMaximizeBox(xw->GetHandle()));
  EXPECT_TRUE(osHasMinimizeBox(xw->GetHandle()));
  xw->RemoveMinimizeBox();
  EXPECT_FALSE(osHasMinimizeBox(xw->GetHandle()));
  WarningCapture messages;
  xw->SetTitle("x");
  xw->Lower();
  xw->Map();
  xw->Destroy();
  EXPECT_EQ(messages.Count("QXWindow::SetTitle() nyi on Win32/Mac"), 1);
  EXPECT_EQ(messages.Count("QXWindow::Lower() nyi/win32"), 1);
  EXPECT_EQ(messages.Count("QXWindow::Map() nyi/win32"), 1);
  EXPECT_EQ(messages.Count("QXWindow:Destroy NYI"), 1);
  // Moving and sizing keep the record and the OS window together.
  xw->Move(30, 40);
  xw->Size(150, 90);
  EXPECT_EQ(xw->GetX(), 30);
  EXPECT_EQ(xw->GetY(), 40);
  int width = 0, height = 0;
  osGetWindowSize(xw->GetHandle(), &width, &height);
  EXPECT_EQ(width, 150);
  EXPECT_EQ(height, 90);
  delete app;
}

// The back canvas is a child window; this platform has none, so it is a
// window of its own kept at its offset over the shell.
TEST_F(QXWindowOffscreen, ChildWindowFollowsItsParent) {
  auto* app = new QApp("child", "Child");
  QRect rect(10, 20, 900, 700);
  app->SetWindowRect(&rect);
  app->Create();
  QXWindow* shell = app->GetShell()->GetXWindow();
  QXWindow* bc = app->GetBC()->GetXWindow();
  ASSERT_EQ(bc->GetParent(), shell);
  int x = 0, y = 0;
  osGetWindowPosition(bc->GetHandle(), &x, &y);
  EXPECT_EQ(x, 10 + 45);
  EXPECT_EQ(y, 20 + 45);
  shell->Move(100, 50);
  osGetWindowPosition(bc->GetHandle(), &x, &y);
  EXPECT_EQ(x, 145);
  EXPECT_EQ(y, 95);
  bc->Move(5, 6);  // relative to the parent
  osGetWindowPosition(bc->GetHandle(), &x, &y);
  EXPECT_EQ(x, 105);
  EXPECT_EQ(y, 56);
  delete app;
}

}  // namespace

namespace {

// A pixel format no driver offers (64 depth bits, 32 stencil bits) is
// reported with the pixel-format texts; so is a context the driver cannot
// make (here: OpenGL 9 asked of SDL), on SDL's offscreen driver and on the
// X server alike.
TEST(QXWindowFormat, FormatAndContextFailuresAreReported) {
  std::vector<const char*> drivers = {"offscreen"};
  if (getenv("DISPLAY")) drivers.push_back("x11");
  const char* previous = getenv("SDL_VIDEODRIVER");
  const std::string saved = previous ? previous : "";
  for (const char* driver : drivers) {
    setenv("SDL_VIDEODRIVER", driver, 1);
    auto* app = new QApp("format", "Format");
    app->DisableShell();
    app->DisableBC();
    app->Create();
    {
      app->GetMode()->depthBits = 64;
      app->GetMode()->stencilBits = 32;
      WarningCapture messages(WarningCapture::MUTE_DEBUG);
      QXWindow window(nullptr, 0, 0, 64, 64);
      window.Create();
      EXPECT_EQ(window.GetHandle(), nullptr);
      EXPECT_EQ(messages.Count("(QXWindow) ChoosePixelFormat() failed"), 1)
          << driver << ": " << messages.All();
    }
    {
      app->GetMode()->depthBits = 24;
      app->GetMode()->stencilBits = 8;
      ASSERT_EQ(SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 9), 0) << SDL_GetError();
      WarningCapture messages(WarningCapture::MUTE_DEBUG);
      QXWindow window(nullptr, 0, 0, 64, 64);
      window.Create();
      SDL_GL_ResetAttributes();
      EXPECT_NE(window.GetHandle(), nullptr);
      EXPECT_EQ(messages.Count("(QXWindow) SetPixelFormat() failed"), 1)
          << driver << ": " << messages.All();
      EXPECT_EQ(messages.Count("(QXWindow) ChoosePixelFormat() failed"), 0);
    }
    delete app;
  }
  if (previous)
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
