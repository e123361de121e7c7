#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "naxo/app/qapp.h"
#include "naxo/app/qbc.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "testsupport/command.h"
#include "testsupport/tempdir.h"

namespace {

// Top half one colour, bottom half another, into the front buffer that the
// screenshot reads.
void Paint(QWindow* window, const float top[3], const float bottom[3]) {
  QCanvas* canvas = window->GetCanvas();
  canvas->Select();
  QGLContext* gl = canvas->GetGLContext();
  gl->DrawBuffer(GL_FRONT);
  const int w = window->GetWidth(), h = window->GetHeight();
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, h / 2, w, h - h / 2);
  glClearColor(top[0], top[1], top[2], 0.0f);  // alpha 0: the file must say 255
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(0, 0, w, h / 2);
  glClearColor(bottom[0], bottom[1], bottom[2], 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glFinish();
}

// What ImageMagick reads: size, depth, alpha, and the pixel at (x, y) counted
// from the top once the file's row order is applied.
std::string Identify(const std::string& file) {
  return tsRunCommand("identify -format '%w %h %z %A' '" + file + "'");
}
std::string Pixel(const std::string& file, int x, int y) {
  return tsRunCommand("convert '" + file + "' -auto-orient -format '%[fx:int(255*p{" +
                      std::to_string(x) + "," + std::to_string(y) + "}.r)],%[fx:int(255*p{" +
                      std::to_string(x) + "," + std::to_string(y) + "}.g)],%[fx:int(255*p{" +
                      std::to_string(x) + "," + std::to_string(y) + "}.b)],%[fx:int(255*p{" +
                      std::to_string(x) + "," + std::to_string(y) + "}.a)]' info:");
}

bool Exists(const std::string& file) {
  return std::ifstream(file).good();
}

void PressKey(QApp* app, int code, int type = QEVENT_KEY_PRESS) {
  QEvent e;
  e.type = type;
  e.code = code;
  QEventPush(&e);
  while (app->ProcessEvent() != 2) {
  }
}

// Tests run in parallel on one X server, where another test's window may
// cover ours and leave its front buffer undefined; SDL's offscreen driver
// gives each test a surface of its own.
class QAppScreenshot : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
};

TEST_F(QAppScreenshot, F11AndCtrlAltF11WriteTgaFilesThatImageMagickReads) {
  TempDir dir;
  auto* app = new QApp("shot", "Screenshots");
  QRect rect(0, 0, 400, 300);
  app->SetWindowRect(&rect);
  QRect bcRect(20, 20, 120, 90);
  app->SetBCRect(&bcRect);
  app->Create();
  ASSERT_NE(app->GetBC(), nullptr);
  EXPECT_EQ(app->GetBC()->GetWidth(), 120);
  const float red[3] = {1, 0, 0}, blue[3] = {0, 0, 1}, green[3] = {0, 1, 0}, white[3] = {1, 1, 1};
  Paint(app->GetBC(), red, blue);
  Paint(app->GetShell(), green, white);

  PressKey(app, 122);  // F11: the back canvas
  PressKey(app, 122);  // the next number
  const std::string bc1 = dir.File("data/dump/bc00001.tga"),
                    bc2 = dir.File("data/dump/bc00002.tga");
  ASSERT_TRUE(Exists(bc1));
  ASSERT_TRUE(Exists(bc2));
  EXPECT_EQ(Identify(bc1), "120 90 8 True");
  EXPECT_EQ(Pixel(bc1, 5, 5), "255,0,0,255");
  EXPECT_EQ(Pixel(bc1, 100, 80), "0,0,255,255");

  // Shift+F11 and Alt+F11 take none; Ctrl+Alt+F11 takes the shell.
  PressKey(app, 16);
  PressKey(app, 122);
  PressKey(app, 16, QEVENT_KEY_RELEASE);
  PressKey(app, 18);
  PressKey(app, 122);
  EXPECT_FALSE(Exists(dir.File("data/dump/bc00003.tga")));
  EXPECT_FALSE(Exists(dir.File("data/dump/ui00001.tga")));
  PressKey(app, 18, QEVENT_KEY_RELEASE);
  PressKey(app, 17);
  PressKey(app, 18);
  PressKey(app, 122);
  const std::string ui1 = dir.File("data/dump/ui00001.tga");
  ASSERT_TRUE(Exists(ui1));
  EXPECT_EQ(Identify(ui1), "400 300 8 True");
  EXPECT_EQ(Pixel(ui1, 390, 10), "0,255,0,255");
  EXPECT_EQ(Pixel(ui1, 10, 290), "255,255,255,255");
  delete app;
}

TEST_F(QAppScreenshot, WithoutBackCanvasNothingIsWritten) {
  TempDir dir;
  auto* app = new QApp("shot", "Screenshots");
  QRect rect(0, 0, 200, 100);
  app->SetWindowRect(&rect);
  app->DisableBC();
  app->Create();
  PressKey(app, 122);
  EXPECT_FALSE(Exists(dir.File("data/dump/bc00001.tga")));
  delete app;
}

TEST_F(QAppScreenshot, DefaultBackCanvasIsFixedAt768By576) {
  auto* app = new QApp("bc", "Back canvas");
  app->Create();
  QBC* bc = app->GetBC();
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(bc->GetRect().x, 45);
  EXPECT_EQ(bc->GetRect().y, 45);
  EXPECT_EQ(bc->GetWidth(), 768);
  EXPECT_EQ(bc->GetHeight(), 576);
  EXPECT_NE(bc->GetXWindow(), app->GetShell()->GetXWindow());
  EXPECT_EQ(bc->GetXWindow()->GetParent(), app->GetShell()->GetXWindow());
  delete app;
}

}  // namespace
