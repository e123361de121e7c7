/*
 * Draws shapes, text and bitmaps on a drawable through OpenGL, or partly through a QGC after
 * UseGC. Colour, font, origin, clip and blend mode are kept in the canvas and reach OpenGL when
 * something is drawn. Callers mostly pass top-down coordinates, which are flipped here because
 * OpenGL counts rows from the bottom. DrawPixels has three outcomes: a copy into another bitmap,
 * an entry in the blit queue, or an immediate draw. Queued entries appear when FlushBlits runs or
 * the queue fills up.
 */
#include "naxo/app/qcanvas.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "naxo/app/qbitmap.h"
#include "naxo/app/qblitqueue.h"
#include "naxo/app/qdrawable.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qgc.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qopengl.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qstring.h"

namespace {

// Size includes the terminator, so TextML takes at most 1023 bytes of text.
constexpr int kTextMLBuffer = 1024;
constexpr int kTextMLMaxLines = 29;

void SendColor(const QColor& c) {
  // Red sits in the top byte and alpha in the lowest: 0xFF8000FF is sent as 1.0, 0.502, 0.0, 1.0.
  const unsigned v = c.GetRGBA();
  glColor4f(static_cast<float>(v >> 24) / 255.0f, static_cast<float>((v >> 16) & 0xFF) / 255.0f,
            static_cast<float>((v >> 8) & 0xFF) / 255.0f, static_cast<float>(v & 0xFF) / 255.0f);
}

// Raster positions left of or below the drawable are reached by moving from
// (0, 0) with an empty bitmap, which OpenGL allows where glRasterPos does not.
void RasterPos(int x, int y) {
  if (x >= 0 && y >= 0) {
    glRasterPos2i(x, y);
    return;
  }
  glRasterPos2i(0, 0);
  glBitmap(0, 0, 0, 0, static_cast<float>(x), static_cast<float>(y), nullptr);
}

// Shrinks one axis of a transfer so that [from, from + n) stays inside
// [0, fromLimit) and [to, to + n) inside [0, toLimit).
void ClipAxis(int* from, int* to, int* n, int fromLimit, int toLimit) {
  // Both starts move by the same amount, so source and target stay aligned. With from = -3, to =
  // 2, n = 10 and limits 8 and 100, skip is 3, which gives from = 0, to = 5 and n = 7. The length
  // can end up zero or negative, so the caller has to test it.
  const int skip = std::max({0, -*from, -*to});
  *from += skip;
  *to += skip;
  *n -= skip;
  *n = std::min({*n, fromLimit - *from, toLimit - *to});
}

// Clips a transfer of w x h pixels from (sx, sy) in a source to (dx, dy) in a
// target, both top-down; false when nothing is left.
bool ClipTransfer(int* sx, int* sy, int* w, int* h, int* dx, int* dy, int sourceW, int sourceH,
                  int targetW, int targetH) {
  ClipAxis(sx, dx, w, sourceW, targetW);
  ClipAxis(sy, dy, h, sourceH, targetH);
  return *w > 0 && *h > 0;
}

// Client pixel-store state is put back after each transfer, so texture
// uploads never inherit our row lengths and skips.
class PixelStoreScope {
 public:
  PixelStoreScope() { glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT); }
  ~PixelStoreScope() { glPopClientAttrib(); }
  PixelStoreScope(const PixelStoreScope&) = delete;
  PixelStoreScope& operator=(const PixelStoreScope&) = delete;
};

}  // namespace

QCanvas::QCanvas(QDrawable* pdrawable) : drawable(pdrawable) {}

// Takes over the drawing settings of the parent but not its blit queue or gc, because each canvas
// deletes its own.
QCanvas::QCanvas(QCanvas* parent)
    : drawable(parent ? parent->drawable : nullptr),
      doubleBuffer(parent ? parent->doubleBuffer : 1),
      font(parent ? parent->font : nullptr),
      glContext(parent ? parent->glContext : nullptr),
      textStyle(parent ? parent->textStyle : 0) {
  if (parent) colour.Set(parent->colour);
  Select();
}

QCanvas::~QCanvas() {
  // Entries still waiting are not drawn; the queue's destructor takes it out of the lists of their
  // bitmaps.
  delete blitQueue;
  delete gc;
}

int QCanvas::GetWidth() const {
  return drawable ? drawable->GetWidth() : 0;
}

int QCanvas::GetHeight() const {
  return drawable ? drawable->GetHeight() : 0;
}

void QCanvas::Select() {
  // In GC mode, or without a context of its own, the canvas leaves the current OpenGL context as
  // it is.
  if (!glContext || IsGC()) return;
  glContext->Select(nullptr, nullptr, 0);
  glContext->DrawBuffer(doubleBuffer ? GL_BACK : GL_FRONT);
}

void QCanvas::SetDoubleBuffer(int on) {
  doubleBuffer = on;
  Select();
}

void QCanvas::Set2D() {
  flags &= ~FLAG_3D;
  // The context must be current before the projection is set, since the calls below act on
  // whichever context is current.
  Select();
  if (glContext) {
    glContext->Setup2D();
    return;
  }
  // No context of our own: the pixel projection of the drawable in the
  // current one.
  glViewport(0, 0, GetWidth(), GetHeight());
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit is one pixel and row 0 is at the bottom, which is why the drawing methods subtract y
  // from GetHeight().
  glOrtho(0, GetWidth(), 0, GetHeight(), -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void QCanvas::Set3D() {
  flags |= FLAG_3D;
  if (glContext) glContext->SetPixelPerspective(1000.0f);
}

void QCanvas::UseGC() {
  // Made on first use and given the current font; SetFont keeps it in step from then on.
  if (!gc) {
    gc = new QGC(drawable);
    gc->SetFont(font);
  }
  // The assignment keeps nothing but OTHER_DRAWABLE, so FLAG_3D, CLIP and QUEUE_BLITS are cleared
  // as well. UseGL, in contrast, leaves those three alone.
  flags = USE_GC | (flags & OTHER_DRAWABLE);
}

void QCanvas::UseOtherDrawable(QBitMap* bitmap) {
  otherDrawable = bitmap;
  flags = OTHER_DRAWABLE | (flags & USE_GC);
}

void QCanvas::UseGL() {
  flags &= ~(USE_GC | OTHER_DRAWABLE);
}

void QCanvas::ToCentered(int* x, int* y) const {
  if (x) *x -= GetWidth() / 2;
  // The y step is its own inverse, so FromCentered repeats it: with height 200, y = 30 becomes 70
  // and then 30 again.
  if (y) *y = GetHeight() / 2 - *y;
}

void QCanvas::FromCentered(int* x, int* y) const {
  if (x) *x += GetWidth() / 2;
  if (y) *y = GetHeight() / 2 - *y;
}

void QCanvas::SetFont(QFont* f) {
  font = f;
  if (gc) gc->SetFont(f);
}

void QCanvas::SetColor(int preset) {
  if (IsGC()) {
    gc->SetColor(preset);
    return;
  }
  static constexpr unsigned char kPresets[][3] = {{255, 255, 255}, {0, 0, 0},       {224, 224, 224},
                                                  {212, 208, 200}, {128, 128, 128}, {255, 0, 0}};
  // An index outside the table gives a warning and opaque green. In GC mode this point is not
  // reached and the canvas colour stays as it was.
  if (preset < 0 || preset >= static_cast<int>(std::size(kPresets))) {
    qwarn("QCanvas::SetColor(%d) unknown PX_xxx", preset);
    colour.SetRGBA(0, 255, 0, 255);
    return;
  }
  const auto& p = kPresets[preset];
  colour.SetRGBA(p[0], p[1], p[2], 255);
}

void QCanvas::SetBlendMode(int mode, const QColor* constant) {
  // Nothing is sent to OpenGL here; ApplyBlendMode does that at the next draw. A null constant
  // keeps the previous blend colour.
  blendMode = mode;
  if (constant) blendColour.Set(*constant);
}

// Sets the OpenGL blend state from blendMode. The shape and text methods call it for every draw,
// because DrawPixels, ExecuteBlits, ReadPixels and CopyPixels switch GL_BLEND themselves without
// changing blendMode.
void QCanvas::ApplyBlendMode() {
  switch (blendMode) {
    case 1:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case 2: {
      glEnable(GL_BLEND);
      // The function pointer may be null where the entry point is not available. The colour acts
      // as a weight per channel: 128 takes about half from the source and half from the target.
      if (qglBlendColor) {
        const unsigned v = blendColour.GetRGBA();
        qglBlendColor(
            static_cast<float>(v >> 24) / 255.0f, static_cast<float>((v >> 16) & 0xFF) / 255.0f,
            static_cast<float>((v >> 8) & 0xFF) / 255.0f, static_cast<float>(v & 0xFF) / 255.0f);
      }
      glBlendFunc(GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR);
      break;
    }
    case 3:
      glEnable(GL_BLEND);
      // This mode expects colours already multiplied by their alpha, so the source is added
      // unscaled.
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case 4:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA_SATURATE, GL_ONE);
      break;
    default:
      glDisable(GL_BLEND);
      break;
  }
}

void QCanvas::Clear() {
  Select();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void QCanvas::ClearRect(const QRect* r) {
  if (!r) return;
  Select();
  // The scissor box starts at its lower edge: with canvas height 100, y = 10 and height 20 it
  // starts at row 70. glClear ignores the viewport but obeys the scissor test, which is off on
  // return even if it was on before.
  glScissor(r->x, GetHeight() - r->y - r->height, r->width, r->height);
  glEnable(GL_SCISSOR_TEST);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

void QCanvas::Line(int x1, int y1, int x2, int y2) {
  if (IsGC()) {
    qerr("Canvas:Line not supported for X");
    return;
  }
  Select();
  ApplyBlendMode();
  SendColor(colour);
  // Row 0 from the top is row h - 1 in OpenGL: with h = 100, y1 = 0 and no origin the vertex lies
  // at 99.5.
  const int h = GetHeight();
  // Pixel centres, so that the row a line lands on does not depend on how
  // the rasteriser breaks ties on pixel edges.
  glBegin(GL_LINES);
  glVertex2f(static_cast<float>(x1 + originX) + 0.5f,
             static_cast<float>(h - y1 - originY - 1) + 0.5f);
  glVertex2f(static_cast<float>(x2 + originX) + 0.5f,
             static_cast<float>(h - y2 - originY - 1) + 0.5f);
  glEnd();
}

void QCanvas::SetLineStipple(unsigned short pattern, int factor) {
  Select();
  // The pattern stays in force for later lines until NoLineStipple is called, so the two belong in
  // pairs as in FocusRect.
  glLineStipple(factor, pattern);
  glEnable(GL_LINE_STIPPLE);
}

void QCanvas::NoLineStipple() {
  Select();
  glDisable(GL_LINE_STIPPLE);
}

void QCanvas::LineRect(int x, int y, int w, int h) {
  // Each side starts where the previous one ended. OpenGL leaves out the last pixel of a line, so
  // going round in one direction gives each corner to one side.
  Line(x, y, x + w - 1, y);
  Line(x + w - 1, y, x + w - 1, y + h - 1);
  Line(x + w - 1, y + h - 1, x, y + h - 1);
  Line(x, y + h - 1, x, y);
}

void QCanvas::FocusRect(int x, int y, int w, int h) {
  SetLineStipple(0xAAAA, 1);
  // Replaces the current colour and does not put it back; callers set their own again before
  // drawing on.
  SetColor(128, 128, 128, 255);
  LineRect(x, y, w, h);
  NoLineStipple();
}

// Base of the filled rectangles. It adds the origin, cuts to the clip rectangle and then draws a
// quad with one colour per corner, which OpenGL blends across the area. The corner colours belong
// to the rectangle after cutting, so a gradient is squeezed into the visible part. In the OpenGL
// path all four colour pointers must be valid, unlike in Triangle, where null means black.
void QCanvas::RectfillColors(const QRect* r, const QColor* topLeft, const QColor* topRight,
                             const QColor* bottomRight, const QColor* bottomLeft) {
  if (!r) return;
  flags &= ~FLAG_3D;
  if (!IsGC()) Set2D();
  int x = r->x + originX;
  int y = r->y + originY;
  int w = r->width;
  int h = r->height;
  if (flags & CLIP) {
    // The clip rectangle is compared after the origin has been added. With clip.x = 10, x = 4 and
    // w = 20 the left cut gives x = 10 and w = 14.
    if (x < clip.x) {
      w -= clip.x - x;
      x = clip.x;
    }
    if (y < clip.y) {
      h -= clip.y - y;
      y = clip.y;
    }
    if (w <= 0 || h <= 0) return;
    if (x + w > clip.x + clip.width) w = clip.x + clip.width - x;
    if (y + h > clip.y + clip.height) h = clip.y + clip.height - y;
    if (w <= 0 || h <= 0) return;
  }
  if (IsGC()) {
    gc->Rectfill(x, y, w, h, topLeft, topRight, bottomRight, bottomLeft);
    return;
  }
  // These steps and the - 1 in x1 and y1 cancel out, so the quad covers exactly w by h pixels. For
  // y = 10, h = 5 and canvas height 100, y becomes 9 and h 6, then y is 100 - 6 - 9 = 85 and y1 is
  // 90: rows 85 to 89, which are rows 10 to 14 from the top.
  y -= 1;
  w += 1;
  h += 1;
  const bool yUp = IsYUp();
  if (!yUp) {
    y = GetHeight() - h - y;
    // A rectangle reaching below the canvas loses those rows: y = -3 with h = 6 becomes y = 0 with
    // h = 3.
    if (y < 0) {
      h += y;
      y = 0;
    }
  }
  if (w <= 0 || h <= 0) return;
  ApplyBlendMode();
  const float x0 = static_cast<float>(x);
  const float x1 = static_cast<float>(x + w - 1);
  const float y0 = static_cast<float>(y);
  const float y1 = static_cast<float>(yUp ? y - h + 1 : y + h - 1);
  glBegin(GL_QUADS);
  SendColor(*bottomLeft);
  glVertex2f(x0, y0);
  SendColor(*bottomRight);
  glVertex2f(x1, y0);
  SendColor(*topRight);
  glVertex2f(x1, y1);
  SendColor(*topLeft);
  glVertex2f(x0, y1);
  glEnd();
}

void QCanvas::Rectfill(int x, int y, int w, int h) {
  const QRect r(x, y, w, h);
  RectfillColors(&r, &colour, &colour, &colour, &colour);
}

void QCanvas::Rectfill(const QRect* r) {
  if (r) RectfillColors(r, &colour, &colour, &colour, &colour);
}

void QCanvas::Triangle(int x1, int y1, int x2, int y2, int x3, int y3, const QColor* c1,
                       const QColor* c2, const QColor* c3) {
  if (IsGC()) {
    gc->Triangle(x1, y1, x2, y2, x3, y3);
    return;
  }
  Select();
  ApplyBlendMode();
  static const QColor kBlack(0, 0, 0, 255);
  const int h = GetHeight();
  const int xs[3] = {x1, x2, x3};
  const int ys[3] = {y1, y2, y3};
  const QColor* cs[3] = {c1, c2, c3};
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < 3; i++) {
    // Compares pointers, not colour values. OpenGL keeps the last colour, so a repeated pointer
    // needs no second call.
    if (i == 0 || cs[i] != cs[i - 1]) SendColor(cs[i] ? *cs[i] : kBlack);
    // Whole numbers are pixel edges, so y = 0 maps to h, the upper edge of the canvas, and not to
    // h - 1 as for the pixel rows in Line.
    glVertex2i(xs[i] + originX, h - ys[i] - originY);
  }
  glEnd();
}

void QCanvas::Rectangle(int x, int y, int w, int h) {
  Rectfill(x, y, 1, h);
  Rectfill(x, y, w, 1);
  if (IsYUp())
    Rectfill(x + 1, y - h + 1, w - 2, 1);
  else
    Rectfill(x + 1, y + h - 1, w - 2, 1);
  Rectfill(x + w - 1, y, 1, h);
}

void QCanvas::Rectangle(const QRect* r) {
  if (r) Rectangle(r->x, r->y, r->width, r->height);
}

void QCanvas::Outline(int x, int y, int w, int h) {
  Frame(x, y, w, h, true);
}

void QCanvas::Outline(const QRect* r) {
  if (r) Outline(r->x, r->y, r->width, r->height);
}

void QCanvas::Inline(int x, int y, int w, int h) {
  Frame(x, y, w, h, false);
}

// The raised frame's dark border leaves all four corners; the sunken one
// starts at the left corners.
void QCanvas::Frame(int x, int y, int w, int h, bool raised) {
  if (IsGC()) qwarn("QCanvas:Outline not support for ISX");
  const int left = raised ? x + 1 : x;
  // For w = 20 the raised border runs from x + 1 to x + 18 and misses both corners; the sunken one
  // runs from x to x + 18 and misses the right ones.
  const int across = raised ? w - 2 : w - 1;
  SetColor(70, 70, 70, 255);
  Rectfill(left, y, across, 1);
  Rectfill(x, y + 1, 1, h - 2);
  Rectfill(left, y + h - 1, across, 1);
  Rectfill(x + w - 1, y + 1, 1, h - 2);
  SetColor(164, 164, 164, 255);
  Rectangle(x + 1, y + 1, w - 2, h - 2);
  const int light = raised ? 252 : 124;
  // The light shade stays the current colour after the frame is drawn, so set the colour again
  // before the next fill.
  SetColor(light, light, light, 255);
  Rectfill(x + 2, y + 2, w - 4, 2);
  Rectfill(x + 2, y + 3, 2, h - 6);
}

void QCanvas::FaceFill(int x, int y, int w, int h, bool face) {
  if (IsGC()) gc->SetColor(PX_LTGRAY);
  const QColor c = face ? QColor(212, 208, 200, 255) : QColor(255, 255, 255, 255);
  const QRect r(x, y, w, h);
  // The colours are passed directly, so in OpenGL mode the current colour of the canvas is not
  // changed.
  RectfillColors(&r, &c, &c, &c, &c);
}

void QCanvas::Separator(int x, int y, int w) {
  SetColor(255, 255, 255, 255);
  Rectfill(x, y, w, 2);
  SetColor(0, 0, 0, 255);
  Rectfill(x, y + 2, w, 2);
}

void QCanvas::Fill(int, int, int, int, int, int) {
  printf("QCanvas::Fill nyi\n");
}

void QCanvas::Shade(int, int, int, int) {
  qwarn("QCanvas::Shade obsolete call");
}

void QCanvas::Text(const char* text, int x, int y, int len) {
  if (!font) {
    qerr("QCanvas:Text(); no font selected");
    return;
  }
  if (!text) return;
  // A negative length means the whole string up to its terminator.
  if (len < 0) len = static_cast<int>(strlen(text));
  x += originX;
  y += originY;
  if (IsGC()) {
    if (textStyle) qwarn("QCanvas:Text() doesn't support textstyles in X GC's");
    // y is the top of the text line, while drawing wants the baseline, which lies one ascent
    // lower.
    gc->Text(text, x, static_cast<int>(font->GetAscent() + static_cast<float>(y)), len);
    return;
  }
  PaintText(text, x, y, len);
}

void QCanvas::Text(const char16_t* text, int x, int y, int len) {
  if (!font || !text) return;
  if (len < 0) {
    // Counts char16_t units, so a surrogate pair counts as two.
    len = 0;
    while (text[len])
      len++;
  }
  PaintText(text, x + originX, y + originY, len);
}

// Shared end of both Text methods, which have already checked font and text and added the origin;
// both must be non-null here.
template <typename Char>
void QCanvas::PaintText(const Char* text, int x, int y, int len) {
  const int baseline = static_cast<int>(font->GetAscent() + static_cast<float>(y));
  Select();
  // With canvas height 100, y = 10 and ascent 12 the baseline is 22 from the top and 78 from the
  // bottom.
  const int glBaseline = GetHeight() - baseline;
  ApplyBlendMode();
  if (textStyle) {
    qerr("QCanvas:Text(); can't handle styles nyi/win32");
    return;
  }
  font->PaintText(colour, text, static_cast<float>(x), static_cast<float>(glBaseline), len);
}

void QCanvas::Text(const qstring& text, int x, int y, int len) {
  if (text.IsWide())
    Text(text.GetWide(), x, y, len);
  else
    Text(text.cstr(), x, y, len);
}

void QCanvas::TextML(const char* text, const QRect* box, int mlFlags) {
  if (!text || !box) return;
  const size_t length = strlen(text);
  if (length >= static_cast<size_t>(kTextMLBuffer)) {
    qwarn("QCanvas::TextML(); text>temp buffer");
    return;
  }
  char buffer[kTextMLBuffer];
  // Works on a copy because each newline is overwritten with a terminator, which makes every line
  // a string of its own.
  memcpy(buffer, text, length + 1);
  const char* lines[kTextMLMaxLines];
  int count = 0;
  char* start = buffer;
  for (;;) {
    if (count == kTextMLMaxLines) {
      qwarn("QCanvas::TextML() max #lines reached (10)");
      // Steps back one slot so the write below stays inside the array; further lines overwrite the
      // last slot.
      count--;
    }
    lines[count++] = start;
    char* newline = strchr(start, '\n');
    if (!newline) break;
    *newline = '\0';
    start = newline + 1;
  }
  const int step = font ? static_cast<int>(font->GetHeight()) : 0;
  const int blockHeight = count * step;
  // A block higher than the box sticks out evenly at both ends: three lines of 10 in a box of 20
  // start 5 pixels above it. Nothing is cut to the box.
  const int top = (mlFlags & 2) ? box->y + (box->height - blockHeight) / 2 : box->y;
  for (int j = 0; j < count; j++) {
    int x = box->x;
    if ((mlFlags & 1) && font)
      x = static_cast<int>(static_cast<float>(box->x) +
                           (static_cast<float>(box->width) - font->GetTextWidth(lines[j])) * 0.5f);
    Text(lines[j], x, top + j * step, -1);
  }
}

// Copies part of a bitmap to the canvas, with -1 standing for the full width or height, or for a
// source start of 0. The region is cut to the clip rectangle first and to the source and target
// sizes after that.
void QCanvas::DrawPixels(QBitMap* bm, int dx, int dy, int w, int h, int sx, int sy, bool blend) {
  if (IsGC()) {
    qerr("QCanvas::DrawPixels() not implemented for USEX");
    return;
  }
  Set2D();
  if (!bm || !bm->GetBuffer()) return;
  // A full width together with sx > 0 asks for too much; ClipTransfer below shortens it to what is
  // left of the bitmap.
  if (w == -1) w = bm->GetWidth();
  if (h == -1) h = bm->GetHeight();
  if (sx == -1) sx = 0;
  if (sy == -1) sy = 0;
  dx += originX;
  dy += originY;
  if (flags & CLIP) {
    if (dx < clip.x) {
      w -= clip.x - dx;
      // The source start moves with the target start; otherwise the picture would slide along the
      // clip edge instead of being covered by it.
      sx += clip.x - dx;
      dx = clip.x;
    }
    if (dy < clip.y) {
      h -= clip.y - dy;
      sy += clip.y - dy;
      dy = clip.y;
    }
    w = std::min(w, clip.x + clip.width - dx);
    h = std::min(h, clip.y + clip.height - dy);
    if (w <= 0 || h <= 0) return;
  }
  // The region must lie inside the bitmap it is read from and the surface it
  // is written to.
  const bool other = IsOtherDrawable();
  if (other && (!otherDrawable || !otherDrawable->GetBuffer())) return;
  const int targetW = other ? otherDrawable->GetWidth() : GetWidth();
  const int targetH = other ? otherDrawable->GetHeight() : GetHeight();
  if (!ClipTransfer(&sx, &sy, &w, &h, &dx, &dy, bm->GetWidth(), bm->GetHeight(), targetW, targetH))
    return;
  if (other) {
    otherDrawable->CopyPixelsFrom(bm, sx, sy, w, h, dx, dy);
    return;
  }
  const int gy = GetHeight() - dy - h;
  // Bitmap rows are stored from the bottom up: in a bitmap 50 high, h = 20 and sy = 5 give first
  // row 25.
  const int sourceRow = bm->GetHeight() - h - sy;
  if (flags & QUEUE_BLITS) {
    if (!blitQueue) blitQueue = new QBlitQueue(this);
    // The entry holds a pointer and no pixels, so changes made to the bitmap before the flush show
    // up. Blending follows the canvas blend mode here, not the blend argument.
    blitQueue->Add(bm, sx, sourceRow, w, h, dx, gy, blendMode != 0 ? QBlitEntry::BLEND : 0);
    return;
  }
  Select();
  PixelStoreScope store;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The region can be narrower than the bitmap, so OpenGL has to be told the full row length to
  // find the next row. Alignment 1 means that 3-byte rows are read without padding.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, bm->GetWidth());
  glPixelStorei(GL_UNPACK_SKIP_ROWS, sourceRow);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, sx);
  RasterPos(dx, gy);
  if (blend) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  // glDrawPixels writes depth too; masking it leaves the depth buffer as it was, and glPopAttrib
  // restores the mask.
  glPushAttrib(GL_DEPTH_BUFFER_BIT);
  glDepthMask(GL_FALSE);
  glDrawPixels(w, h, bm->GetDepth() == 32 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, bm->GetBuffer());
  glPopAttrib();
}

void QCanvas::Blit(QBitMap* bm, int dx, int dy, int w, int h, int sx, int sy, bool blend) {
  if (IsGC()) {
    qerr("QCanvas::Blit not implemented for USEX");
    return;
  }
  Select();
  // DrawPixels turns blending on but has no step that turns it off, so with blend false the canvas
  // mode set here is meant to apply; with blend true source alpha replaces it.
  ApplyBlendMode();
  DrawPixels(bm, dx, dy, w, h, sx, sy, blend);
}

void QCanvas::ExecuteBlits(QBlitQueue* queue) {
  Select();
  if (!queue || queue->GetCount() == 0) return;
  // Brings OpenGL into the state that blending = false stands for, so the loop can switch at
  // changes alone. Blending may be on or off afterwards, depending on the last entry.
  glDisable(GL_BLEND);
  if (glContext)
    glContext->BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  else
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  bool blending = false;
  {
    PixelStoreScope store;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < queue->GetCount(); i++) {
      // Not null for an index below GetCount(). A skipped entry may have lost its bitmap, so SKIP
      // is tested before the bitmap is used.
      const QBlitEntry* e = queue->GetEntry(i);
      if (e->flags & QBlitEntry::SKIP) continue;
      const QBitMap* bm = e->bitmap;
      // A bitmap that changed size or depth since it was queued is left out
      // rather than read past its pixels.
      if (!bm || !bm->GetBuffer() || bm->GetDepth() != 32 || e->sourceX < 0 || e->sourceRow < 0 ||
          e->sourceX + e->width > bm->GetWidth() || e->sourceRow + e->height > bm->GetHeight())
        continue;
      glPixelStorei(GL_UNPACK_ROW_LENGTH, bm->GetWidth());
      glPixelStorei(GL_UNPACK_SKIP_ROWS, e->sourceRow);
      glPixelStorei(GL_UNPACK_SKIP_PIXELS, e->sourceX);
      RasterPos(e->destX, e->destY);
      const bool wantBlend = (e->flags & QBlitEntry::BLEND) != 0;
      if (wantBlend != blending) {
        if (wantBlend)
          glEnable(GL_BLEND);
        else
          glDisable(GL_BLEND);
        blending = wantBlend;
      }
      // The depth test above has let through 32-bit bitmaps alone, so the format is fixed.
      glDrawPixels(e->width, e->height, GL_RGBA, GL_UNSIGNED_BYTE, bm->GetBuffer());
    }
  }
  // Needed even if every entry was left out: it unregisters the queue from the bitmaps and frees
  // the slots, which Add counts on when the table is full.
  queue->Empty();
}

void QCanvas::FlushBlits() {
  Select();
  if (blitQueue) ExecuteBlits(blitQueue);
}

void QCanvas::ReadPixels(QBitMap* bm, int x, int y, int w, int h, int bx, int by) {
  Set2D();
  if (!bm || !bm->GetBuffer()) return;
  x += originX;
  bx += originX;
  y += originY;
  by += originY;
  if (w == -1) w = bm->GetWidth();
  if (h == -1) h = bm->GetHeight();
  // Read only what the frame buffer has, into what the bitmap holds.
  if (!ClipTransfer(&x, &y, &w, &h, &bx, &by, GetWidth(), GetHeight(), bm->GetWidth(),
                    bm->GetHeight()))
    return;
  // Depths other than 24 and 32 read nothing.
  const int bytesPerPixel = bm->GetDepth() == 32 ? 4 : bm->GetDepth() == 24 ? 3 : 0;
  if (bytesPerPixel == 0) return;
  PixelStoreScope store;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, bm->GetWidth());
  glPixelStorei(GL_PACK_SKIP_PIXELS, bx);
  // The pack settings place the pixels at (bx, by) in the bitmap: with height 50, h = 20 and by =
  // 5 the first row written is 25.
  glPixelStorei(GL_PACK_SKIP_ROWS, bm->GetHeight() - h - by);
  // Blending and the depth test both stay off on return.
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glReadPixels(x, GetHeight() - y - h, w, h, bytesPerPixel == 4 ? GL_RGBA : GL_RGB,
               GL_UNSIGNED_BYTE, bm->GetBuffer());
}

void QCanvas::CopyPixels(int sx, int sy, int w, int h, int dx, int dy) {
  Set2D();
  sx += originX;
  sy += originY;
  dx += originX;
  dy += originY;
  const int width = GetWidth();
  const int height = GetHeight();
  // Source and target are the same surface, so one size limits both ends.
  if (!ClipTransfer(&sx, &sy, &w, &h, &dx, &dy, width, height, width, height)) return;
  // glCopyPixels writes at the raster position, which is the lower left corner of the target:
  // height 100, h = 20 and dy = 10 give row 70.
  RasterPos(dx, height - h - dy);
  glDisable(GL_DITHER);
  // Blending would mix the copied pixels with those below them. It stays off afterwards, while
  // dithering is turned on again.
  glDisable(GL_BLEND);
  glCopyPixels(sx, height - sy - h, w, h, GL_COLOR);
  glEnable(GL_DITHER);
}

// Writes one alpha value into a rectangle of a 32-bit bitmap that has the size of the canvas; the
// colour bytes are left alone.
void QCanvas::SetAlpha(int alpha, int x, int y, int w, int h, QBitMap* bm) {
  if (!bm || !bm->GetBuffer() || bm->GetDepth() != 32) return;
  if (bm->GetWidth() != GetWidth() || bm->GetHeight() != GetHeight()) {
    qwarn("QCanvas:SetAlpha(); bitmap %dx%d is not the canvas size %dx%d", bm->GetWidth(),
          bm->GetHeight(), GetWidth(), GetHeight());
    return;
  }
  // ClipTransfer wants a source and a target, so the same region is passed as both: x = -5 with w
  // = 20 becomes x = 0 with w = 15.
  int sx = x, sy = y;
  if (!ClipTransfer(&sx, &sy, &w, &h, &x, &y, bm->GetWidth(), bm->GetHeight(), bm->GetWidth(),
                    bm->GetHeight()))
    return;
  // Rows count from the bottom: in a height of 100, y = 10 and h = 20 cover rows 70 to 89.
  const int firstRow = bm->GetHeight() - y - h;
  // Keeps the low 8 bits, so 255 stays 255 but 256 becomes 0.
  const auto a = static_cast<std::uint8_t>(alpha);
  for (int row = firstRow; row < firstRow + h; row++) {
    std::uint8_t* p = bm->GetPixelAddress(x, row);
    for (int i = 0; i < w; i++, p += 4)
      p[3] = a;
  }
}
