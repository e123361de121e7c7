/*
 * Draws textured rectangles, ellipsoids and boxes in immediate mode, and fades the application
 * window to black. Texture references are resolved through the global's texture manager before
 * they reach the rectangle painter. The ellipsoid, sphere and box painters send only geometry, so
 * colour, texture, matrices and enables are the caller's to set up beforehand. The rectangle
 * painter and the fade do change GL state and do not restore it.
 */
#include "zq/texture/zqdraw.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qsystem.h"
#include "zq/math/dvector3.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexture.h"
#include "zq/texture/dtexturemanager.h"

namespace {

// Through the current context where there is one, so that its enables stay
// the ones it knows about.
void Enable(GLenum cap) {
  if (QGLContext* context = QCurrentGLContext())
    context->Enable(cap);
  else
    glEnable(cap);
}

void Disable(GLenum cap) {
  if (QGLContext* context = QCurrentGLContext())
    context->Disable(cap);
  else
    glDisable(cap);
}

// Builds n / 2 latitude bands of n segments each, from the pole at -y upwards. With n = 8 the step
// is 45 degrees: band 0 runs from -90 to -45, and band 3 ends at +90.
void PaintBands(float cx, float cy, float cz, float rx, float ry, float rz, int n) {
  const double a = 2.0 * ZQ_PI / n;
  for (int i = 0; i < n / 2; i++) {
    const double phi1 = (i + 1) * a - ZQ_PI / 2;
    const double phi0 = i * a - ZQ_PI / 2;
    glBegin(GL_QUAD_STRIP);
    // The loop includes j = n, which repeats the first meridian to close the strip. Its u is -1
    // instead of 0, so the texture wraps round once without a jump back.
    for (int j = 0; j <= n; j++) {
      const double theta = j * a;
      const float u = -static_cast<float>(j) / static_cast<float>(n);
      const float nx1 = static_cast<float>(std::cos(theta) * std::cos(phi1));
      const float ny1 = static_cast<float>(std::sin(phi1));
      const float nz1 = static_cast<float>(std::sin(theta) * std::cos(phi1));
      // Normal and texture coordinate must precede glVertex3f, which takes the values current at
      // that moment. The direction on the unit sphere serves as normal and, scaled by the radii,
      // as position.
      glNormal3f(nx1, ny1, nz1);
      glTexCoord2f(u, static_cast<float>(2 * i + 2) / static_cast<float>(n));
      glVertex3f(cx + rx * nx1, cy + ry * ny1, cz + rz * nz1);
      const float nx0 = static_cast<float>(std::cos(theta) * std::cos(phi0));
      const float ny0 = static_cast<float>(std::sin(phi0));
      const float nz0 = static_cast<float>(std::sin(theta) * std::cos(phi0));
      glNormal3f(nx0, ny0, nz0);
      glTexCoord2f(u, static_cast<float>(2 * i) / static_cast<float>(n));
      glVertex3f(cx + rx * nx0, cy + ry * ny0, cz + rz * nz0);
    }
    glEnd();
  }
}

// Sign patterns (x, y, z) of the six faces, four corners each.
constexpr int kBoxFaces[6][4][3] = {
    {{-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}},
    {{1, 1, 1}, {1, -1, 1}, {1, -1, -1}, {1, 1, -1}},
    {{-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}},
    {{1, 1, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}},
    {{1, -1, 1}, {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}},
};

void BoxVertex(const DVector3& c, const DVector3& half, const int sign[3]) {
  glVertex3f(c.x + sign[0] * half.x, c.y + sign[1] * half.y, c.z + sign[2] * half.z);
}

}  // namespace

// Without a texture manager the result is 0, and zqGetTexture then gives null.
int zqAttachTexture(const char* fileName) {
  DTextureManager* manager = zqGetDGlobal()->textureManager;
  return manager ? manager->Attach(fileName) : 0;
}

DTexture* zqGetTexture(int ref) {
  DTextureManager* manager = zqGetDGlobal()->textureManager;
  return manager ? manager->GetTexture(ref) : nullptr;
}

// A null texture gives an untextured rectangle in the current colour. Mode 1 blends by source
// alpha; other values draw without blending.
void zqPaintTexture(DTexture* texture, int x, int y, int w, int h, int mode) {
  if (texture) {
    texture->Select();
    Enable(GL_TEXTURE_2D);
  } else {
    Disable(GL_TEXTURE_2D);
  }
  if (mode == 1) {
    Enable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    Disable(GL_BLEND);
  }
  // With culling off the rectangle shows whichever way the projection turns its winding.
  Disable(GL_CULL_FACE);
  // w / 2 is an integer division: x = 10 and w = 4 span 10 to 14, while w = 5 is centred on 12 and
  // spans 9.5 to 14.5.
  const float cx = static_cast<float>(x + w / 2);
  const float cy = static_cast<float>(y + h / 2);
  const float hw = 0.5f * static_cast<float>(w);
  const float hh = 0.5f * static_cast<float>(h);
  // Each row holds the x sign, y sign, u and v, so the smaller y gets v = 0.
  static constexpr float kCorners[4][4] = {
      {1, -1, 1, 0}, {-1, -1, 0, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1}};
  glBegin(GL_QUADS);
  for (const auto& c : kCorners) {
    glTexCoord2f(c[2], c[3]);
    glVertex3f(cx + hw * c[0], cy + hh * c[1], 0.0f);
  }
  glEnd();
}

void zqPaintTextureRef(int ref, int x, int y, int w, int h, int mode) {
  zqPaintTexture(zqGetTexture(ref), x, y, w, h, mode);
}

void zqPaintEllipsoid(const DVector3& centre, const DVector3& radii, int n) {
  // This also keeps n = 0 from reaching the division in PaintBands.
  if (n < 2) return;
  PaintBands(centre.x, centre.y, centre.z, radii.x, radii.y, radii.z, n);
}

void zqPaintSphere(float x, float y, float z, float radius, int n) {
  // The signs of n and radius are ignored, so -8 draws like 8. Three segments or fewer, or a zero
  // radius, leave a single point at the centre.
  n = std::abs(n);
  const float r = std::fabs(radius);
  if (n > 3 && r > 0) {
    PaintBands(x, y, z, r, r, r, n);
    return;
  }
  glBegin(GL_POINTS);
  glVertex3f(x, y, z);
  glEnd();
}

void zqPaintBox(const DVector3& centre, const DVector3& halfSize) {
  glBegin(GL_QUADS);
  for (const auto& face : kBoxFaces) {
    for (const auto& corner : face)
      BoxVertex(centre, halfSize, corner);
  }
  glEnd();
}

// Each face is its own loop, so the 12 edges are each drawn twice, which shows if blending is on.
void zqPaintBoxOutline(const DVector3& centre, const DVector3& halfSize) {
  for (const auto& face : kBoxFaces) {
    glBegin(GL_LINE_LOOP);
    for (const auto& corner : face)
      BoxVertex(centre, halfSize, corner);
    glEnd();
  }
}

void zqPaintBoxCorners(const DVector3& centre, const DVector3& halfSize) {
  glBegin(GL_POINTS);
  for (int i = 0; i < 8; i++) {
    // Bits 0, 1 and 2 of i choose the side in x, y and z: i = 5 gives (1, -1, 1).
    const int sign[3] = {(i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1};
    BoxVertex(centre, halfSize, sign);
  }
  glEnd();
}

void zqFadeOut(int ms) {
  QApp* app = QCurrentApp();
  QShell* shell = app ? app->GetShell() : nullptr;
  QXWindow* window = shell ? shell->GetXWindow() : nullptr;
  QGLContext* context = window ? window->GetGLContext() : nullptr;
  // Without an app, shell, window or context there is nothing to fade, and the call returns at
  // once.
  if (!context) return;
  if (QCanvas* canvas = shell->GetCanvas()) canvas->Select();
  // One step per 20 ms, at least one. For ms = 500 that is 25 steps, 37 frames and an alpha of 10;
  // the sleeps alone then add up to 740 ms, more than ms. Below 40 there is one frame, fully
  // black.
  const int steps = ms / 20 > 1 ? ms / 20 : 1;
  const int count = steps * 3 / 2;
  const int alpha = 255 / steps;
  const float w = static_cast<float>(window->GetWidth());
  const float h = static_cast<float>(window->GetHeight());
  for (int i = 0; i < count; i++) {
    context->Setup2D();
    context->Disable(GL_TEXTURE_2D);
    context->Disable(GL_DEPTH_TEST);
    context->Disable(GL_CULL_FACE);
    context->Enable(GL_BLEND);
    context->BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The thin layers only approach black, so the last frame is opaque to finish there.
    const int a = i == count - 1 ? 255 : alpha;
    glColor4ub(0, 0, 0, static_cast<GLubyte>(a));
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(w, 0);
    glVertex2f(w, h);
    glVertex2f(0, h);
    glEnd();
    context->Swap();
    QSleep(20);
  }
}
