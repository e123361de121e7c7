// One textured quad in the current projection: the corners (x0, y0) .. (x1, y1) take the
// texture coordinates (u0, v0) .. (u1, v1), counter-clockwise from the first corner.
#pragma once

#include <GL/gl.h>

inline void rTexturedQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
  glBegin(GL_QUADS);
  glTexCoord2f(u0, v0);
  glVertex2f(x0, y0);
  glTexCoord2f(u1, v0);
  glVertex2f(x1, y0);
  glTexCoord2f(u1, v1);
  glVertex2f(x1, y1);
  glTexCoord2f(u0, v1);
  glVertex2f(x0, y1);
  glEnd();
}
