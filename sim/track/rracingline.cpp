/*
 * Turns speed samples along the road into a coloured triangle strip and draws all of it or the
 * part near a road node. Build must run first, since Paint draws nothing while there are fewer
 * than four vertices. Each spline line yields two neighbouring vertices, so line i owns vertices
 * 2i and 2i + 1, and Paint's window arithmetic depends on that.
 */
#include "sim/track/rracingline.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "sim/track/rsplineline.h"
#include "sim/track/rsplinerep.h"

RRacingLine::Colour RRacingLine::ColourFor(float rate, float e) {
  if (rate >= 0) return {0, 1, 0, 0.25f};
  float m = -rate / e;
  m = m < 0 ? 0 : (m > 1 ? 1 : m);
  const float red = std::min(2 * m, 1.0f);
  const float green = 2 * m > 1 ? 2 - 2 * m : 1;
  return {red, green, 0, 0.25f};
}

void RRacingLine::Build(const RSplineRep& splines, const LineSample* samples, int count) {
  const int n = std::min(splines.GetLineCount(), count);
  vertices.clear();
  colours.clear();
  lineCount = vertexCount = 0;
  if (n <= 0 || !samples) return;
  std::vector<float> rate(static_cast<size_t>(n), 0.0f);
  float hardest = 0;
  for (int i = 1; i < n; i++) {
    const RSplineLine* a = splines.GetLine(i);
    const RSplineLine* b = splines.GetLine((i + 1) % n);
    const float len = (b->cp0 - a->cp0).Length() / 2 + (b->cp1 - a->cp1).Length() / 2;
    // Coinciding control points give no length: no speed change is read there.
    rate[static_cast<size_t>(i)] = len > 0 ? (samples[i].velocity - samples[i - 1].velocity) / len : 0;
    hardest = std::min(hardest, rate[static_cast<size_t>(i)]);
  }
  // The floor keeps ColourFor from dividing by zero on a track without braking.
  const float e = std::max(-hardest / 2, 0.00001f);
  vertices.reserve(static_cast<size_t>(2 * n));
  colours.reserve(static_cast<size_t>(2 * n));
  for (int i = 0; i < n; i++) {
    const RSplineLine* l = splines.GetLine(i);
    const DVector3 across = l->cp1 - l->cp0;
    const float w = across.Length();
    // Converts 0.2 units to a fraction of the road width, so the strip is 0.4 wide on any road: at
    // width 10, h is 0.02.
    const float h = w > 0 ? 0.2f / w : 0;
    const float u = samples[i].fraction;
    for (float f : {u - h, u + h}) {
      const DVector3 p = l->cp0 + across * f;
      vertices.push_back({p.x, p.y + 0.05f, p.z});
      colours.push_back(ColourFor(rate[static_cast<size_t>(i)], e));
    }
  }
  lineCount = n;
  vertexCount = 2 * n;
}

void RRacingLine::DrawWindow(int start, int n) const {
  // A window that runs past the end of the strip goes on at its start, joined to it.
  glBegin(GL_TRIANGLE_STRIP);
  for (int k = 0; k < n; k++) glArrayElement((start + k) % vertexCount);
  glEnd();
}

void RRacingLine::Paint(int roadNode, bool all) const {
  if (!(flags & SHOW) || vertexCount < 4) return;
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_LIGHTING);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1, -1);
  if (flags & BLEND) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, vertices.data());
  glColorPointer(4, GL_FLOAT, 0, colours.data());
  if (all) {
    glDrawArrays(GL_TRIANGLE_STRIP, 0, vertexCount);
  } else {
    const int c = vertexCount;
    const int n = std::min(100, c);
    const int e = roadNode >= 0 ? (2 * roadNode) % c : 0;
    DrawWindow(e, n);
    // Starts 98 vertices back and so ends on the node's own pair, where the first window begins,
    // leaving no gap. The double modulo keeps the start positive: with e = 10 and c = 400, -88
    // becomes 312.
    DrawWindow(((e - 98) % c + c) % c, n);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
}
