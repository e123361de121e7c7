/*
 * Keeps a heap array of vertices and draws it with fixed-function OpenGL. Define comes first,
 * since the setters write only into an existing array; a count above zero means the array is
 * there. Position, rotation, alpha, blend mode and texture survive a new Define and take effect in
 * Paint. Paint restores the texture switch but leaves blending, lighting, culling and the current
 * colour as it set them.
 */
#include "zq/screen/dpoly.h"

#include <GL/gl.h>

#include <algorithm>
#include <utility>

#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"
#include "naxo/core/qrect.h"
#include "zq/texture/dtexture.h"

int zqPolyTwoPassAlpha = 1;

DPoly::~DPoly() {
  if (vertices) qfree(vertices);
}

void DPoly::Define(int n) {
  if (vertices) qfree(vertices);
  vertices = nullptr;
  count = 0;
  if (n <= 0) return;
  vertices = static_cast<DPolyVertex*>(qcalloc(sizeof(DPolyVertex) * static_cast<size_t>(n)));
  if (!vertices) {
    qwarn("DPoly::Define(); out of memory");
    return;
  }
  count = n;
}

void DPoly::SetVertex(int i, const DPolyVertex& v) {
  if (i >= 0 && i < count) vertices[i] = v;
}

const DPolyVertex* DPoly::GetVertex(int i) const {
  return i >= 0 && i < count ? &vertices[i] : nullptr;
}

void DPoly::Translate(float dx, float dy, float dz) {
  for (int i = 0; i < count; i++) {
    vertices[i].x += dx;
    vertices[i].y += dy;
    vertices[i].z += dz;
  }
}

namespace {

// Every vertex whose coordinate lies above the smallest one moves to
// smallest + size.
void StretchFromSmallest(DPolyVertex* vertices, int count, float DPolyVertex::*axis, float size) {
  float smallest = 999999.0f;
  for (int i = 0; i < count; i++)
    smallest = std::min(smallest, vertices[i].*axis);
  // Meant for shapes with two distinct values per axis: x of 10, 50, 50, 10 with size 100 becomes
  // 10, 110, 110, 10. A vertex in between would land on the far edge too, and a shape of zero
  // extent does not change.
  for (int i = 0; i < count; i++)
    if (vertices[i].*axis > smallest) vertices[i].*axis = smallest + size;
}

float Extent(const DPolyVertex* vertices, int count, float DPolyVertex::*axis) {
  if (count == 0) return 0.0f;
  float lo = vertices[0].*axis, hi = lo;
  for (int i = 1; i < count; i++) {
    lo = std::min(lo, vertices[i].*axis);
    hi = std::max(hi, vertices[i].*axis);
  }
  return hi - lo;
}

}  // namespace

float DPoly::GetWidth() const {
  return Extent(vertices, count, &DPolyVertex::x);
}

float DPoly::GetHeight() const {
  return Extent(vertices, count, &DPolyVertex::y);
}

void DPoly::SetWidth(float w) {
  StretchFromSmallest(vertices, count, &DPolyVertex::x, w);
}

void DPoly::SetHeight(float h) {
  StretchFromSmallest(vertices, count, &DPolyVertex::y, h);
}

void DPoly::Enable(int bits) {
  if (bits & OBSOLETE_BLEND) qwarn("DPoly:Enable: obsolete attempt to set blend mode using Enable");
  flags |= bits;
}

void DPoly::SetPosition(float x, float y, float z) {
  position[0] = x;
  position[1] = y;
  position[2] = z;
}

void DPoly::SetRotation(float x, float y, float z) {
  rotation[0] = x;
  rotation[1] = y;
  rotation[2] = z;
}

void DPoly::SetTextureRect(DTexture* t, const QRect& r, int i, int mirror) {
  texture = t;
  // A null texture still replaces the old one; the coordinates then stay as they were.
  if (!t || count <= 0) return;
  const float tw = static_cast<float>(t->GetWidth());
  const float th = static_cast<float>(t->GetHeight());
  if (tw <= 0 || th <= 0) return;
  float uLeft = static_cast<float>(r.x) / tw;
  float uRight = static_cast<float>(r.x + r.width) / tw;
  float vTop = static_cast<float>(r.y) / th;
  float vBottom = static_cast<float>(r.y + r.height) / th;
  if (mirror & MIRROR_X) std::swap(uLeft, uRight);
  if (mirror & MIRROR_Y) std::swap(vTop, vBottom);
  const float u[4] = {uLeft, uRight, uRight, uLeft};
  // Rows count from the top but v from the bottom, hence 1 - v. In a texture 128 high, y 32 and
  // height 64 give vTop 0.25 and vBottom 0.75, so the lower corners get v 0.25 and the upper ones
  // 0.75. Vertex i has to be the lower left corner, the others following counter-clockwise.
  const float v[4] = {1 - vBottom, 1 - vBottom, 1 - vTop, 1 - vTop};
  const int corners = count >= 4 ? 4 : 3;
  // The % operator keeps the sign of i, so count is added: -1 with 4 vertices gives 3.
  const int first = ((i % count) + count) % count;
  for (int k = 0; k < corners; k++) {
    DPolyVertex& vx = vertices[(first + k) % count];
    vx.u = u[k];
    vx.v = v[k];
  }
}

void DPoly::Paint() const {
  const bool textureWasOn = glIsEnabled(GL_TEXTURE_2D);
  if (texture) {
    texture->Select();
    glEnable(GL_TEXTURE_2D);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  if (blendMode == 1) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  if (alpha == 1.0f) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  } else {
    // Here glColor4f carries the alpha into the texture colour; lighting would put its own result
    // in place of that colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_LIGHTING);
  }
  glColor4f(1, 1, 1, alpha);
  if (flags & CULL)
    glEnable(GL_CULL_FACE);
  else
    glDisable(GL_CULL_FACE);

  glPushMatrix();
  glTranslatef(position[0], position[1], position[2]);
  if (rotation[0] != 0) glRotatef(rotation[0], 1, 0, 0);
  if (rotation[1] != 0) glRotatef(rotation[1], 0, 1, 0);
  if (rotation[2] != 0) glRotatef(rotation[2], 0, 0, 1);
  if (count == 4 && vertices) {
    const int passes = zqPolyTwoPassAlpha ? 2 : 1;
    for (int pass = 0; pass < passes; pass++) {
      if (passes == 2) {
        // Colour first, then alpha alone, because the usual blend function would also scale the
        // stored alpha by 1 - source alpha. With blending on, source alpha 0.5 over a stored 0.25
        // gives 0.5 * 0.5 + 0.25 = 0.5.
        const GLboolean colour = pass == 0 ? GL_TRUE : GL_FALSE;
        glColorMask(colour, colour, colour, pass == 0 ? GL_FALSE : GL_TRUE);
        glBlendFunc(GL_SRC_ALPHA, pass == 0 ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
      }
      glBegin(GL_QUADS);
      for (int k = 0; k < 4; k++) {
        if (texture) glTexCoord2f(vertices[k].u, vertices[k].v);
        glVertex3f(vertices[k].x, vertices[k].y, vertices[k].z);
      }
      glEnd();
    }
  }
  // The second pass leaves colour writes off; without this reset, later drawing and clearing would
  // change alpha only.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glPopMatrix();
  if (textureWasOn)
    glEnable(GL_TEXTURE_2D);
  else
    glDisable(GL_TEXTURE_2D);
}
