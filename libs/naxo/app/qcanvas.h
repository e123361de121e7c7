// QCanvas: the 2D drawing surface that every window owns (top-left origin,
// y down, pixels). It draws on one drawable through immediate-mode OpenGL:
// colours and blend modes, filled and outlined rectangles with corner
// colours, lines, triangles, the framed panels widgets are made of, text in a
// QFont and pixel transfers between QBitMaps and the frame buffer. A child
// window's canvas copies its parent's and keeps its own origin. Owned by its
// window (through QDrawable).
#pragma once

#include "naxo/core/qcolor.h"
#include "naxo/core/qobject.h"
#include "naxo/core/qrect.h"

class QBitMap;
class QBlitQueue;
class QDrawable;
class QFont;
class QGC;
class QGLContext;
class qstring;

class QCanvas : public QObject {
 public:
  enum {
    CLIP = 0x04,            // transfers and fills are clipped to the clip rectangle
    QUEUE_BLITS = 0x08,     // pixel transfers go to the blit queue
    USE_GC = 0x10,          // X-style mode: drawing goes to the graphics context
    OTHER_DRAWABLE = 0x20,  // pixel transfers are copied into the other drawable
    FLAG_3D = 0x40,         // the context holds a perspective projection
    Y_UP = 0x80,            // rectangle fills take y as an upward GL coordinate
  };
  // Colour presets of SetColor(int).
  enum { PX_WHITE = 0, PX_BLACK = 1, PX_LTGRAY = 2, PX_FACE = 3, PX_GRAY = 4, PX_RED = 5 };

  explicit QCanvas(QDrawable* drawable);
  // The child-window form: shares the parent canvas's drawable, context,
  // font, text style and buffer; its own colour, origin 0 and no clip.
  explicit QCanvas(QCanvas* parent);
  QCanvas(const QCanvas&) = delete;
  QCanvas& operator=(const QCanvas&) = delete;
  ~QCanvas() override;

  const char* GetClassName() const override { return "QCanvas"; }
  virtual int GetWidth() const;
  virtual int GetHeight() const;

  void SetGLContext(QGLContext* context) { glContext = context; }
  QGLContext* GetGLContext() const { return glContext; }
  // 1: draw into the back buffer; 0: into the front buffer.
  void SetDoubleBuffer(int on);
  int GetDoubleBuffer() const { return doubleBuffer; }
  void SetOrigin(int x, int y) {
    originX = x;
    originY = y;
  }
  int GetOriginX() const { return originX; }
  int GetOriginY() const { return originY; }
  QDrawable* GetDrawable() const { return drawable; }
  // Clip rectangle in drawable pixels; setting it does not set CLIP.
  void SetClipRect(int x, int y, int w, int h) { clip = QRect(x, y, w, h); }
  void SetClipRect(const QRect* r) {
    if (r) clip = *r;
  }
  void GetClipRect(QRect* r) const {
    if (r) *r = clip;
  }

  // Makes the context current (not in the X-style mode).
  void Select();

  void SetFlags(int bits) { flags |= bits; }
  void ClearFlags(int bits) { flags &= ~bits; }
  bool TestFlags(int bits) const { return (flags & bits) != 0; }
  int GetFlags() const { return flags; }
  bool HasFlags() const { return flags != 0; }
  bool IsGC() const { return (flags & USE_GC) != 0; }
  bool IsOtherDrawable() const { return (flags & OTHER_DRAWABLE) != 0; }
  bool Is3D() const { return (flags & FLAG_3D) != 0; }
  bool Is2D() const { return !Is3D(); }
  bool IsYUp() const { return (flags & Y_UP) != 0; }
  bool IsDirect() const { return !IsGC() && !IsOtherDrawable(); }
  // The pixel projection over the drawable (GL origin at the lower left).
  void Set2D();
  // A perspective projection for distance 1000.
  void Set3D();
  void UseGC();
  // Pixel transfers then copy into this 32-bit bitmap (not owned).
  void UseOtherDrawable(QBitMap* bitmap);
  void UseGL();
  QGC* GetGC() const { return gc; }

  // Canvas pixels to a centred system with y up, and back.
  void ToCentered(int* x, int* y) const;
  void FromCentered(int* x, int* y) const;

  void SetFont(QFont* f);  // not owned
  QFont* GetFont() const { return font; }
  void SetColor(int preset);
  void SetColor(int r, int g, int b, int a = 255) { colour.SetRGBA(r, g, b, a); }
  void SetColor(const QColor* c) {
    if (c) colour.Set(*c);
  }
  void SetColor(const QColor& c) { colour.Set(c); }
  const QColor& GetColor() const { return colour; }
  // Non-zero styles are refused by Text.
  void SetTextStyle(int style) { textStyle = style; }
  int GetTextStyle() const { return textStyle; }

  // 0 off; 1 alpha; 2 constant blend colour; 3 premultiplied; 4 saturate.
  // Applied by each drawing operation.
  void SetBlendMode(int mode, const QColor* constant = nullptr);
  int GetBlendMode() const { return blendMode; }
  void SetBlendColor(const QColor* c) {
    if (c) blendColour.Set(*c);
  }
  void Blend(bool on) { blendMode = on ? 1 : 0; }

  void Clear();
  // Clears inside the rectangle only (drawable pixels; no origin).
  void ClearRect(const QRect* r);

  virtual void Line(int x1, int y1, int x2, int y2);
  void SetLineStipple(unsigned short pattern, int factor);
  void NoLineStipple();
  void LineRect(int x, int y, int w, int h);
  void FocusRect(int x, int y, int w, int h);

  // Corner colours: top left, top right, bottom right, bottom left.
  void RectfillColors(const QRect* r, const QColor* topLeft, const QColor* topRight,
                      const QColor* bottomRight, const QColor* bottomLeft);
  void Rectfill(int x, int y, int w, int h);
  void Rectfill(const QRect* r);
  // A null colour is opaque black.
  void Triangle(int x1, int y1, int x2, int y2, int x3, int y3, const QColor* c1, const QColor* c2,
                const QColor* c3);
  void Rectangle(int x, int y, int w, int h);
  void Rectangle(const QRect* r);
  // The raised frame of buttons and panels.
  void Outline(int x, int y, int w, int h);
  void Outline(const QRect* r);
  // The sunken frame.
  void Inline(int x, int y, int w, int h);
  void FaceFill(int x, int y, int w, int h, bool face);
  void Separator(int x, int y, int w);
  void Fill(int a, int b, int c, int d, int e, int f);
  void Shade(int x, int y, int w, int h);

  // 8-bit text with its top-left at (x, y) plus the origin, in the current
  // colour and font; len -1 means up to the terminator.
  virtual void Text(const char* text, int x, int y, int len = -1);
  // The UCS-2 form; silent without a font.
  void Text(const char16_t* text, int x, int y, int len = -1);
  void Text(const qstring& text, int x, int y, int len = -1);
  // Lines cut at newlines; flag 1 centres each line, 2 the block vertically.
  void TextML(const char* text, const QRect* box, int flags);

  // Copies the region (sx, sy, w, h) of the bitmap (top-down) to (dx, dy).
  // w or h -1: the bitmap's size; sx or sy -1: 0. The region is clipped to
  // the bitmap and to the target.
  void DrawPixels(QBitMap* bm, int dx, int dy, int w = -1, int h = -1, int sx = -1, int sy = -1,
                  bool blend = false);
  void Blit(QBitMap* bm, int dx, int dy, int w = -1, int h = -1, int sx = -1, int sy = -1,
            bool blend = false);
  // Draws and empties the queue.
  void ExecuteBlits(QBlitQueue* queue);
  void FlushBlits();
  QBlitQueue* GetBlitQueue() const { return blitQueue; }
  // Reads the frame-buffer region (x, y, w, h) into the bitmap at (bx, by);
  // w or h -1: the bitmap's size.
  void ReadPixels(QBitMap* bm, int x, int y, int w = -1, int h = -1, int bx = 0, int by = 0);
  void CopyPixels(int sx, int sy, int w, int h, int dx, int dy);
  // Writes the alpha of a region of a bitmap as large as the drawable.
  void SetAlpha(int alpha, int x, int y, int w, int h, QBitMap* bm);

 private:
  void ApplyBlendMode();
  void Frame(int x, int y, int w, int h, bool raised);
  // Text at (x, y) with the origin applied, through the font.
  template <typename Char>
  void PaintText(const Char* text, int x, int y, int len);

  QDrawable* drawable;
  int doubleBuffer = 1;
  int flags = 0;
  QFont* font = nullptr;
  int originX = 0;
  int originY = 0;
  QRect clip;
  QGLContext* glContext = nullptr;
  QGC* gc = nullptr;  // made on first use of the X-style mode; the canvas never frees it
  QBitMap* otherDrawable = nullptr;
  QBlitQueue* blitQueue = nullptr;  // owned
  QColor colour{255, 255, 255, 255};
  QColor blendColour{0, 0, 0, 255};
  int blendMode = 0;
  int textStyle = 0;
};
