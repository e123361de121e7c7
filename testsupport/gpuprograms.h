// GPU programs belong to the GL context that compiled them, and the program
// manager is one for the process: a test that opens its own context drops the
// manager when it starts (one left by an earlier test in the process) and
// before its context goes, so every test compiles its programs in its own.
#pragma once

#include <GL/gl.h>

#include "zq/shader/dgpushadermanager.h"

inline void tsDropGPUPrograms() {
  zqDestroyGPUShaderManager();
  // Names of another context deleted in this one are no error of the test.
  while (glGetError() != GL_NO_ERROR) {
  }
}
