/*
 * Records a value in a ring with one sample for each pixel of the panel's width and draws it as a
 * line. AddSample reads the attached source, scales it and passes it to AddValue; GetShown turns
 * an oldest-first position into a ring slot, ValueToY turns a value into a window row, and Paint
 * joins the two. Attaching goes through SetSource, so at most one source pointer is set at a time.
 * writePos and count describe the ring together and have to be reset together.
 */
#include "sim/present/rgraph.h"

#include <GL/gl.h>

#include <cstdio>

#include "naxo/app/qapp.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "sim/race/rmanager.h"
#include "sim/race/tv.h"
#include "zq/texture/dtexfont.h"

namespace {

const unsigned char kColours[8][4] = {{255, 255, 255, 255}, {55, 255, 55, 255},  {255, 55, 55, 255},
                                      {55, 55, 255, 255},   {255, 55, 255, 255}, {55, 255, 255, 255},
                                      {255, 255, 55, 255},  {55, 55, 55, 255}};

}  // namespace

RGraph::RGraph(int graphIndex, int graphFlags) : index(graphIndex), flags(graphFlags) {}

void RGraph::SetFloatSource(const float* p, const char* n, const char* u, float s, const void* owner) {
  SetSource(p, nullptr, n, u, s, owner);
}

void RGraph::SetIntSource(const int* p, const char* n, const char* u, float s, const void* owner) {
  SetSource(nullptr, p, n, u, s, owner);
}

void RGraph::SetAtomicSource(const std::atomic<int>* p, const char* n, const char* u, float s,
                             const void* owner) {
  // SetSource clears atomicSource, so the pointer can only be stored after this call.
  SetSource(nullptr, nullptr, n, u, s, owner);
  atomicSource = p;
}

// The pointer is kept and read again at each AddSample, so the value must stay alive until Detach
// or another source. Samples already in the ring remain and are drawn along with the new ones.
void RGraph::SetSource(const float* f, const int* i, const char* n, const char* u, float s, const void* owner) {
  floatSource = f;
  intSource = i;
  atomicSource = nullptr;
  sourceOwner = owner;
  name = n ? n : "";
  unit = u ? u : "";
  scale = s;
}

void RGraph::SetRange(float minimum, float maximum) {
  rangeMin = minimum;
  rangeMax = maximum;
}

int RGraph::GetRingLength() const {
  // A ring length of at least 1 keeps the modulo in AddValue from dividing by zero.
  if (width < 1) return 1;
  return width < kMaxSamples ? width : kMaxSamples;
}

void RGraph::AddValue(float v) {
  const int ring = GetRingLength();
  // The panel may have become narrower since the last sample: a position of 700 in a ring now 400
  // long starts again at 0.
  if (writePos >= ring) writePos = 0;
  samples[writePos] = v;
  writePos = (writePos + 1) % ring;
  // count stops at the ring's length. In a ring of 3 the values 1, 2, 3, 4 leave 4, 2, 3 in the
  // slots, with writePos 1 and count 3.
  if (count < ring) count++;
}

// Without a source nothing is added and the line stands still. A relaxed load is enough for the
// atomic source, since no other data depends on its order.
void RGraph::AddSample() {
  if (floatSource)
    AddValue(scale * *floatSource);
  else if (intSource)
    AddValue(scale * static_cast<float>(*intSource));
  else if (atomicSource)
    AddValue(scale * static_cast<float>(atomicSource->load(std::memory_order_relaxed)));
}

void RGraph::Detach() {
  floatSource = nullptr;
  intSource = nullptr;
  atomicSource = nullptr;
  sourceOwner = nullptr;
  // The next source starts at the ring's first slot, where the painting starts too.
  writePos = 0;
  count = 0;
}

void RGraph::DetachOwner(const void* owner) {
  // A null owner matches nothing, so a source attached without an owner stays until Detach or a
  // new source.
  if (owner && owner == sourceOwner) Detach();
}

// Unlike Detach this keeps the source, so the next sample starts a new line of the same value.
void RGraph::Clear() {
  writePos = 0;
  count = 0;
}

void RGraph::SetSize(int w, int h) {
  // The ring's length follows the scaled width, so a new size also changes how many samples are
  // shown.
  width = static_cast<int>(tvScaleX(static_cast<float>(w)));
  height = static_cast<int>(tvScaleY(static_cast<float>(h)));
}

float RGraph::GetShown(int i) const {
  const int ring = GetRingLength();
  // count can exceed the ring after the panel has been narrowed, hence the limit.
  const int n = count < ring ? count : ring;
  if (i < 0 || i >= n) return 0;
  // In a full ring writePos is the slot to be overwritten next, which holds the oldest sample.
  // With length 3 and writePos 1 the order is 1, 2, 0.
  const int slot = count >= ring ? (writePos + i) % ring : i;
  if (!(flags & DELTA) || slot == 0) return samples[slot];
  return samples[slot] - samples[slot - 1];
}

float RGraph::ValueToY(float v) const {
  const float span = rangeMax - rangeMin;
  // An empty range draws every sample on the panel's bottom line.
  const float t = span != 0 ? (v - rangeMin) / span : 0;
  // With y 20, height 100 and a range of -100 to 100, the value -100 lands on row 117, 0 on 69 and
  // 100 on 21. Values outside the range are not clamped and leave the panel.
  return static_cast<float>(y + height - 3) - t * static_cast<float>(height - 4);
}

void RGraph::Paint() {
  const int ring = GetRingLength();
  const int n = count < ring ? count : ring;
  // The label is made before the context test, so GetRangeLabel also works without a window. With
  // the delta flag it gives the range of the differences.
  float lo = 99999, hi = -99999;
  for (int i = 0; i < n; i++) {
    const float v = GetShown(i);
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  std::snprintf(rangeLabel, sizeof rangeLabel, "Range: [ %.4f : %.4f ]", static_cast<double>(lo),
                static_cast<double>(hi));
  if (!QCurrentGLContext()) return;
  RManager* m = RManager::GetInstance();
  const int wh = QCurrentApp() && QCurrentApp()->GetShell() ? QCurrentApp()->GetShell()->GetHeight()
                                                             : (m ? m->GetHeight() : 600);
  const int ww = QCurrentApp() && QCurrentApp()->GetShell() ? QCurrentApp()->GetShell()->GetWidth()
                                                             : (m ? m->GetWidth() : 800);
  // 2D canvas: window pixels, y from the top.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Bottom is wh and top is 0, which makes y grow downwards as the panel's coordinates expect.
  glOrtho(0, ww, wh, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const float fw = static_cast<float>(width), fh = static_cast<float>(height);
  // Only graph 0 draws the panel, so other graphs can lay their lines over the same one. It has to
  // be painted before them or its background would cover their lines.
  if (index == 0) {
    glColor4ub(50, 150, 50, 210);
    glRectf(fx, fy, fx + fw, fy + fh);
    glColor4ub(0, 0, 0, 200);
    glBegin(GL_LINE_LOOP);
    glVertex2f(fx, fy);
    glVertex2f(fx + fw, fy);
    glVertex2f(fx + fw, fy + fh);
    glVertex2f(fx, fy + fh);
    glEnd();
    glColor4ub(20, 25, 20, 210);
    const float band = fy + fh / 2 - 1;
    glRectf(fx, band, fx + fw, band + 2);
  }
  // An index outside 1 to 7 takes the first colour, so the table is never read past its end.
  const unsigned char* c = kColours[index >= 1 && index <= 7 ? index : 0];
  glColor4ub(c[0], c[1], c[2], c[3]);
  glEnable(GL_LINE_SMOOTH);
  glBegin(GL_LINE_STRIP);
  for (int i = 0; i < n; i++)
    glVertex2f(fx + static_cast<float>(i), ValueToY(GetShown(i)));
  glEnd();
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_BLEND);
  // Both matrices go back before the labels, which are placed in other coordinates than the line.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  DTexFont* font = m ? m->GetTexFont() : nullptr;
  if (!font || !font->IsLoaded()) return;
  // The labels in GL window coordinates (y up), 4 units in from the panel's sides.
  font->SetColor(QColor(c[0], c[1], c[2], c[3]));
  const float top = static_cast<float>(wh) - fy - 4 - font->GetHeight();
  const float bottom = static_cast<float>(wh) - fy - fh + 4;
  char text[128];
  // The text's own width is subtracted so that it ends 4 units before the right edge.
  font->Paint(name.cstr(), fx + fw - 4 - font->GetWidth(name.cstr()), top);
  std::snprintf(text, sizeof text, "%.3f %s", static_cast<double>(rangeMax), unit.cstr());
  font->Paint(text, fx + 4, top);
  std::snprintf(text, sizeof text, "%.3f %s", static_cast<double>(rangeMin), unit.cstr());
  font->Paint(text, fx + 4, bottom);
  font->Paint(rangeLabel, fx + fw - 4 - font->GetWidth(rangeLabel), bottom);
}
