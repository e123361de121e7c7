// Reading back what a GL test drew: one pixel of the current context's back
// buffer, counted from the top of a drawable of the given height.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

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

// Red, green and blue of the pixel where the world point (x, y, z) lands in a
// view of width x height with the given column-major matrices.
inline std::array<int, 3> tsRgbAtPoint(const float* modelview, const float* projection, int width,
                                       int height, float x, float y, float z) {
  double mv[16], pr[16], wx = 0, wy = 0, wz = 0;
  for (int i = 0; i < 16; i++) {
    mv[i] = modelview[i];
    pr[i] = projection[i];
  }
  const GLint viewport[4] = {0, 0, width, height};
  gluProject(x, y, z, mv, pr, viewport, &wx, &wy, &wz);
  glFinish();
  unsigned char p[4] = {0, 0, 0, 0};
  glReadPixels(static_cast<int>(wx), static_cast<int>(wy), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}
