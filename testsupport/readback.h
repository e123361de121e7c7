// Reading back what a GL test drew: one pixel of the current context's back
// buffer, counted from the top of a drawable of the given height.
#pragma once

#include <GL/gl.h>

#include <array>

using tsRgba = std::array<int, 4>;

inline tsRgba tsBackPixel(int x, int y, int drawableHeight) {
  glFinish();
  unsigned char p[4] = {0, 0, 0, 0};
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, drawableHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2], p[3]};
}

// Red, green and blue only.
inline std::array<int, 3> tsBackRgb(int x, int y, int drawableHeight) {
  const tsRgba p = tsBackPixel(x, y, drawableHeight);
  return {p[0], p[1], p[2]};
}
