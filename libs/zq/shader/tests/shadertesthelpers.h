// What the shader tests share: an application with its GL context (Mesa),
// the library global put back as each test found it, fixture paths and small writers.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "naxo/app/qapp.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qinfo.h"
#include "testsupport/appwindow.h"
#include "testsupport/dglobalstate.h"
#include "zq/shader/dgpushadermanager.h"
#include "zq/texture/dglobal.h"

inline std::string DataPath(const char* name) {
  return std::string(TOVIK_TEST_DATA) + "/" + name;
}

// The directory of the fixtures with its separator: the prefix shader names
// and map paths get when the fixture file is read from there.
inline std::string DataPrefix() {
  return std::string(TOVIK_TEST_DATA) + "/";
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

class ShaderGL : public ::testing::Test {
 protected:
  void SetUp() override {
    QGLContext* context = tsOpenShellContext(&app, "shadertest", 64, 64);
    ASSERT_NE(context, nullptr);
    global = zqGetDGlobal();
    globalState = std::make_unique<DGlobalState>();
  }
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    globalState.reset();
    zqDestroyGPUShaderManager();
    delete app;
  }

  QApp* app = nullptr;
  DGlobal* global = nullptr;
  std::unique_ptr<DGlobalState> globalState;
};
