/*
 * Holds the common part of the colour filters and three stand-alone bitmap effects. A subclass
 * calls MakeControl when it is built, which hangs a control on the first effect manager; changes
 * of that control travel through ForwardChange to Notify and on to the user's callback. Do reads
 * the strength with ControlValue, after which Usable decides whether the bitmap can be worked on.
 */
#include "naxo/app/qfilter.h"

#include <cstring>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "naxo/app/qcontrol.h"
#include "naxo/app/qfxmanager.h"
#include "naxo/core/qcolor.h"
#include "naxo/core/qdebug.h"

namespace {

void ForwardChange(QControl*, void* filter, int) {
  static_cast<QFilter*>(filter)->Notify();
}

// Splits the packed colour into the byte order of the pixels: 0x11223344 becomes 0x11, 0x22, 0x33,
// 0x44.
void Rgba(const QColor& c, std::uint8_t out[4]) {
  const unsigned v = c.GetRGBA();
  out[0] = static_cast<std::uint8_t>(v >> 24);
  out[1] = static_cast<std::uint8_t>(v >> 16);
  out[2] = static_cast<std::uint8_t>(v >> 8);
  out[3] = static_cast<std::uint8_t>(v);
}

}  // namespace

QFilter::~QFilter() {
  // The control must not call back into a filter that is gone.
  if (!control) return;
  // The unique_ptr frees the control only after this body, so the manager gives up its pointer
  // while the control is still alive.
  QApp* app = QCurrentApp();
  QFXManager* fx = app ? app->GetFXManager(0) : nullptr;
  if (fx && fx->Contains(control.get())) fx->Remove(control.get());
}

void QFilter::Do(QBitMap*) {
  qerr("QFilter::Do abstract call");
}

void QFilter::Notify() {
  if (callback) callback(this, user);
}

// Call it once per filter: a second call would free the first control while the manager still
// lists it. Without an application or manager the control exists but is not attached.
void QFilter::MakeControl() {
  control = std::make_unique<QControl>();
  control->SetCallback(ForwardChange, this);
  QApp* app = QCurrentApp();
  if (QFXManager* fx = app ? app->GetFXManager(0) : nullptr) fx->Add(control.get());
}

int QFilter::ControlValue() const {
  return control ? control->GetValue() : 0;
}

// A null bitmap or one without pixels is turned down silently; only a wrong depth warns.
bool QFilter::Usable(const QBitMap* bitmap, const char* who) {
  if (!bitmap || !bitmap->GetBuffer()) return false;
  if (bitmap->GetDepth() != 32) {
    qwarn("%s: bitmap of depth %d; only 32-bit bitmaps are filtered", who, bitmap->GetDepth());
    return false;
  }
  return true;
}

bool QDrawShadow(QBitMap* bm, int dx, int dy, const QColor& colour) {
  if (!bm || !bm->GetBuffer() || bm->GetDepth() != 32) return false;
  const int w = bm->GetWidth();
  const int h = bm->GetHeight();
  if (dx < 0 || dy < 0 || dx >= w || dy >= h) {
    qwarn("QDrawShadow: offset (%d,%d) outside the %dx%d bitmap", dx, dy, w, h);
    return false;
  }
  std::uint8_t c[4];
  Rgba(colour, c);
  // The source pixel lies to the left in a later row, so going right to left and up in k reads it
  // before it can be painted. Otherwise a shadow colour with red 255 would cast shadows itself.
  // With offsets 3 and 2, pixel (10,5) looks at (7,7).
  for (int k = 0; k <= h - dy - 2; k++)
    for (int x = w - 1; x >= dx; x--) {
      std::uint8_t* p = bm->GetPixelAddress(x, k);
      const std::uint8_t* from = bm->GetPixelAddress(x - dx, k + dy);
      if (p[0] != 255 && from[0] == 255) memcpy(p, c, 4);
    }
  return true;
}

bool QDrawOutline(QBitMap* bm, const QColor& colour) {
  if (!bm || !bm->GetBuffer() || bm->GetDepth() != 32) return false;
  const int w = bm->GetWidth();
  const int h = bm->GetHeight();
  // Neighbours are read from a copy, since outline pixels painted in this pass would otherwise
  // count as neighbours and the outline would spread.
  const std::vector<std::uint8_t> copy(bm->GetBuffer(), bm->GetBuffer() + bm->GetBufferSize());
  const auto red = [&](int x, int row) {
    return copy[(static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
  };
  std::uint8_t c[4];
  Rgba(colour, c);
  for (int row = 0; row < h; row++)
    for (int x = 0; x < w; x++) {
      std::uint8_t* p = bm->GetPixelAddress(x, row);
      if (p[0] || p[1] || p[2] || p[3]) continue;
      // The range tests come first so that border pixels never index outside the copy. Diagonal
      // neighbours do not count.
      const bool near = (x + 1 < w && red(x + 1, row)) || (x > 0 && red(x - 1, row)) ||
                        (row + 1 < h && red(x, row + 1)) || (row > 0 && red(x, row - 1));
      if (near) memcpy(p, c, 4);
    }
  return true;
}

bool QAlphaToGrey(QBitMap* bm) {
  if (!bm || !bm->GetBuffer() || bm->GetDepth() != 32) return false;
  std::uint8_t* p = bm->GetBuffer();
  for (int i = 0; i < bm->GetWidth() * bm->GetHeight(); i++, p += 4) {
    if (p[3])
      p[0] = p[1] = p[2] = p[3];
    else
      p[0] = p[1] = p[2] = 0;
  }
  return true;
}
