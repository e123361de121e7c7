// A real application window and OpenGL context for the painting tests (SDL's
// offscreen driver unless the caller chose another), an orthographic view of
// x, y in 0..1 and a read-back of the back buffer.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qrect.h"
#include "testsupport/appwindow.h"
#include "testsupport/dglobalstate.h"
#include "testsupport/tempdir.h"
#include "zq/texture/dglobal.h"

class GLFixture : public ::testing::Test {
 protected:
  static constexpr int kSize = 32;

  void SetUp() override {
    context = tsOpenShellContext(&app, "modeltest", kSize, kSize);
    ASSERT_NE(context, nullptr);
    globalState = std::make_unique<DGlobalState>();
    glViewport(0, 0, kSize, kSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    Clear();
  }
  void TearDown() override {
    globalState.reset();
    delete app;
  }

  static void Clear() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  static std::vector<std::uint8_t> Pixels() {
    std::vector<std::uint8_t> pixels(kSize * kSize * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
  // Red, green, blue and alpha of one pixel (x, y from the bottom left).
  static std::vector<int> Pixel(const std::vector<std::uint8_t>& pixels, int x, int y) {
    const std::uint8_t* p = pixels.data() + 4 * (y * kSize + x);
    return {p[0], p[1], p[2], p[3]};
  }

  TempDir dir;
  QApp* app = nullptr;
  QGLContext* context = nullptr;
  std::unique_ptr<DGlobalState> globalState;
};
