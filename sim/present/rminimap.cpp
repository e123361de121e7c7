/*
 * Draws the track once into the back buffer, copies it into a texture, and later paints that
 * texture with an arrow for each visible car. Build comes first: its DrawTrack measures the
 * splines and sets the bounds and the layout, and Build adds the display factor. ArrowPosition
 * uses the same numbers, which is what keeps the arrows on the drawn road. Until a Build has made
 * the texture, Paint draws nothing. Build overwrites the back buffer, so it must not run in the
 * middle of a frame.
 */
#include "sim/present/rminimap.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qdebug.h"
#include "sim/present/rquad.h"
#include "sim/race/rmanager.h"
#include "sim/race/rscene.h"
#include "sim/race/tv.h"
#include "sim/track/rsplineline.h"
#include "sim/track/rsplinerep.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexture.h"
#include "zq/texture/dtexturemanager.h"
#include "zq/texture/zqdraw.h"

namespace {

// The track's longer side is fitted to this many pixels, with a margin of 8 before it.
constexpr float kMap = 240;
constexpr float kBand = 7;  // pixels of road on the map, whatever its real width

// The pair moved symmetrically about its middle to a distance of d.
void Squeeze(DVector3* a, DVector3* b, float d) {
  // Points 10 apart squeezed to d = 4 have their middle at 5 and dir = 10 x 0.5 x 4 / 10 = 2, so
  // they end at 3 and 7.
  const DVector3 mid = (*a + *b) * 0.5f;
  DVector3 dir = *b - *a;
  const float len = dir.Length();
  // Two points in the same place give no direction; they stay as they are, which avoids a division
  // by zero.
  if (len < 1e-6f) return;
  dir = dir * (0.5f * d / len);
  *a = mid - dir;
  *b = mid + dir;
}

}  // namespace

RMinimap::RMinimap() {
  if (QCurrentGLContext()) {
    indicatorRef = zqAttachTexture("data/images/car_indicator.tga");
    indicator = indicatorRef ? zqGetTexture(indicatorRef) : nullptr;
    if (indicator) indicator->SetWrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
  }
}

RMinimap::~RMinimap() {
  // The map is a plain GL texture and can only be deleted with a context. The indicator belongs to
  // the texture manager and is released by its reference.
  if (mapTexture && QCurrentGLContext()) {
    const GLuint t = mapTexture;
    glDeleteTextures(1, &t);
  }
  if (indicatorRef)
    if (DTextureManager* tm = zqGetDGlobal()->textureManager) tm->Release(indicatorRef);
}

RMinimap::Layout RMinimap::Fit(float sizeX, float sizeZ) {
  Layout l;
  // One scale serves both axes so that the track keeps its shape. A track 1000 by 2000 gives sx
  // 0.24 and sz 0.12: the scale is 0.12, xOffset is (1 - 0.5) x 240 = 120 and x0 is 128, so the
  // 120 pixels of track fill the right half of the map area. A size of 0 skips the division.
  const float sx = sizeX > 0 ? kMap / sizeX : kMap;
  const float sz = sizeZ > 0 ? kMap / sizeZ : kMap;
  if (sz < sx) {
    l.scale = sz;
    l.xOffset = (1 - sz / sx) * kMap;
    l.x0 = 8 + l.xOffset;
  } else {
    l.scale = sx;
  }
  return l;
}

bool RMinimap::DrawTrack(const RSplineRep& s) {
  const int n = s.GetLineCount();
  if (n < 1) {
    qwarn("No splines found; minimap is disabled.");
    return false;
  }
  // The bounds start inside out so that the first point sets them all.
  minX = minY = minZ = 1e30f;
  maxX = maxY = maxZ = -1e30f;
  for (int i = 0; i < n; i++) {
    const RSplineLine* l = s.GetLine(i % n);
    for (const DVector3& p : {l->cp0, l->cp1}) {
      minX = std::fmin(minX, p.x), maxX = std::fmax(maxX, p.x);
      minY = std::fmin(minY, p.y), maxY = std::fmax(maxY, p.y);
      minZ = std::fmin(minZ, p.z), maxZ = std::fmax(maxZ, p.z);
    }
  }
  layout = Fit(maxX - minX, maxZ - minZ);
  // These are scales in map pixels; Build later multiplies them by the display factor.
  scaleX = scaleZ = layout.scale;
  const float sc = layout.scale;
  auto vertex = [&](const DVector3& p) {
    glVertex2f((p.x - minX) * sc + layout.x0, (p.z - minZ) * sc + 8);
  };
  struct Seg {
    DVector3 l0, r0, l1, r1;
  };
  std::vector<Seg> segs;
  // Neighbouring lines make one piece of road each, so n lines give n - 1 pieces.
  for (int i = 0; i + 1 < n; i++) {
    Seg g{s.GetLine(i)->cp0, s.GetLine(i)->cp1, s.GetLine(i + 1)->cp0, s.GetLine(i + 1)->cp1};
    // The width is given in world units so that it comes out as 7 pixels after scaling: at a scale
    // of 0.12 it is 7 / 0.12, about 58.
    Squeeze(&g.l0, &g.r0, kBand / sc);
    Squeeze(&g.l1, &g.r1, kBand / sc);
    segs.push_back(g);
  }
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit is one pixel of the square that Build reads back.
  glOrtho(0, kSize, 0, kSize, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glViewport(0, 0, kSize, kSize);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_FOG);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DITHER);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LINE_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glLineWidth(kBand);
  glPointSize(kBand);
  glColor4f(0, 0, 0, 1);
  // Thick black lines along both edges come first and round points fill their corners. The light
  // road then covers the inner half of the lines and leaves a black outline about 3.5 pixels wide.
  glBegin(GL_LINES);
  for (const Seg& g : segs) {
    vertex(g.l1), vertex(g.l0), vertex(g.r1), vertex(g.r0);
  }
  glEnd();
  glEnable(GL_POINT_SMOOTH);
  glBegin(GL_POINTS);
  for (const Seg& g : segs) {
    vertex(g.l1), vertex(g.r1), vertex(g.r0), vertex(g.l0);
  }
  glEnd();
  glDisable(GL_POINT_SMOOTH);
  glColor4f(0.9f, 0.9f, 0.9f, 1);
  glBegin(GL_QUADS);
  for (const Seg& g : segs) {
    vertex(g.l1), vertex(g.r1), vertex(g.r0), vertex(g.l0);
  }
  glEnd();
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_BLEND);
  glLineWidth(1);
  glPointSize(1);
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  return true;
}

bool RMinimap::Build(const RSplineRep& splines, float mapWidth, float mapHeight) {
  if (!QCurrentGLContext()) return false;
  GLint viewport[4];
  // DrawTrack sets its own viewport, so the caller's is saved here and put back even when there
  // are no splines.
  glGetIntegerv(GL_VIEWPORT, viewport);
  glDrawBuffer(GL_BACK);
  // This exact grey marks the background for the transparency test below; the two must change
  // together.
  glClearColor(0.5f, 0.5f, 0.5f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const bool ok = DrawTrack(splines);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  if (!ok) return false;
  std::vector<unsigned char> px(kSize * kSize * 4);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // The grey background becomes transparent.
  for (size_t i = 0; i < px.size(); i += 4) {
    // Half intensity can be stored as 127 or as 128 in eight bits, so both count as background.
    const int r = px[i], g = px[i + 1], b = px[i + 2];
    px[i + 3] = (r == g && g == b && (r == 128 || r == 127)) ? 0 : 255;
  }
  // A second Build reuses the texture name, so rebuilding leaks nothing.
  if (!mapTexture) {
    GLuint t = 0;
    glGenTextures(1, &t);
    mapTexture = t;
  }
  glBindTexture(GL_TEXTURE_2D, mapTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  (void)mapHeight;  // the map is square: the width decides
  // The factor turns map pixels into units of the 800 x 600 screen. The arrows depend on it, so
  // the map should be painted at the width given here.
  displayFactor = mapWidth / kSize;
  scaleX = layout.scale * displayFactor;
  scaleZ = layout.scale * displayFactor;
  return true;
}

// Repeats the drawing's own mapping in display units. With xOffset 120, a map scale of 0.12 and a
// display factor of 0.5, a car 500 from minX lies 60 + 4 + 30 = 94 units from the left. z is
// subtracted from top because the window's y grows upwards.
void RMinimap::ArrowPosition(const DVector3& p, float left, float top, float* ax, float* ay) const {
  *ax = left + tvScaleSizeX(layout.xOffset * displayFactor) + tvScaleSizeX(displayFactor * 8) +
        tvScaleSizeX(scaleX * (p.x - minX));
  *ay = top - tvScaleY(scaleZ * (p.z - minZ)) - tvScaleY(displayFactor * 8);
}

void RMinimap::Paint(const RScene* scene, float x, float y, float wid, float hgt) {
  arrowsPainted = 0;
  if (!mapTexture || !QCurrentGLContext()) return;
  const int wh = QCurrentApp() && QCurrentApp()->GetShell() ? QCurrentApp()->GetShell()->GetHeight() : 600;
  // The positions are window pixels with y up. Paint sets no projection, so a matching one must
  // already be active.
  const float left = tvScalePosX(x), top = static_cast<float>(wh) - tvScaleY(y);
  const float w = tvScaleSizeX(wid), h = tvScaleY(hgt);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, mapTexture);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  // Modulating lets the colour's alpha fade the whole map, and later each arrow.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor4f(1, 1, 1, alpha);
  // Texture (0, 0) at the top left: the map's smallest z at the top, as the arrows count it.
  rTexturedQuad(left, top - h, left + w, top, 0, 1, 1, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (!scene) {
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    return;
  }
  if (indicator) {
    indicator->Select();
  } else {
    // Without the indicator image the cars still appear, as plain white rectangles.
    glDisable(GL_TEXTURE_2D);
  }
  const float aw = tvScaleSizeX(22) * 0.6f, ah = tvScaleY(22);
  auto arrow = [&](const RCar* car, bool right, float a) {
    // Skipped cars, including a missing ghost, are not counted in arrowsPainted.
    if (!car || !car->GetBody() || (car->GetFlags() & RCar::HIDDEN)) return;
    float cx, cy;
    ArrowPosition(car->GetBody()->position, left, top, &cx, &cy);
    const DVector3 zAxis = car->GetBody()->BodyDirToWorld(DVector3(0, 0, 1));
    const float deg = 180.0f - std::atan2(zAxis.x, zAxis.z) * 57.29578f;
    // The image holds two arrows side by side: the right half marks the focus car and the ghost,
    // the left half the other cars.
    const float u0 = right ? 0.5f : 0.0f, u1 = right ? 1.0f : 0.5f;
    glPushMatrix();
    glTranslatef(cx, cy, 0);
    glRotatef(deg, 0, 0, 1);
    glColor4f(1, 1, 1, a);
    rTexturedQuad(-aw / 2, -ah / 2, aw / 2, ah / 2, u0, 0, u1, 1);
    glPopMatrix();
    arrowsPainted++;
  };
  // Later arrows cover earlier ones. The ghost comes first and so lies below, and the cars run
  // from last to first, which leaves car 0 on top.
  arrow(scene->GetGhostCar(), true, 0.6f);
  for (int i = scene->GetCarCount() - 1; i >= 0; i--) {
    const RCar* c = scene->GetCar(i);
    const bool focus = c == scene->GetFocusCar();
    // The focus car is fully opaque while the others are slightly see-through, so it stands out in
    // a crowd.
    arrow(c, focus, focus ? 1.0f : 0.7f);
  }
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
}
