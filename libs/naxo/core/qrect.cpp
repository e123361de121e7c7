/*
 * Does the edge arithmetic for half-open rectangles. Include and Intersect first move the left and
 * top edges with the far edges held in place, then adjust the far edges, so the later steps rely
 * on the updated x and y.
 */
#include "naxo/core/qrect.h"

#include <cstdint>

// Edges are summed in 64 bits: rectangles come from settings files, and a
// huge value there must not overflow a signed int.
namespace {
int64_t Right(const QRect& r) {
  return int64_t{r.x} + r.width;
}
int64_t Bottom(const QRect& r) {
  return int64_t{r.y} + r.height;
}
}  // namespace

bool QRect::Contains(int px, int py) const {
  return px >= x && px < Right(*this) && py >= y && py < Bottom(*this);
}

bool QRect::Intersects(const QRect& r) const {
  // Strict comparisons: rectangles that only touch, such as columns 0..9 and 10..19, do not
  // intersect.
  return r.x < Right(*this) && Right(r) > x && r.y < Bottom(*this) && Bottom(r) > y;
}

void QRect::Include(const QRect& r) {
  if (r.x < x) {
    // The width takes up the move before x changes, which keeps the right edge: x 10, width 5 and
    // r.x 7 give width 8, still ending at 15.
    width = static_cast<int>(int64_t{width} + x - r.x);
    x = r.x;
  }
  if (r.y < y) {
    height = static_cast<int>(int64_t{height} + y - r.y);
    y = r.y;
  }
  if (Right(r) > Right(*this)) width = static_cast<int>(Right(r) - x);
  if (Bottom(r) > Bottom(*this)) height = static_cast<int>(Bottom(r) - y);
}

void QRect::Intersect(const QRect& r) {
  if (r.x > x) {
    width = static_cast<int>(int64_t{width} - (int64_t{r.x} - x));
    x = r.x;
  }
  if (r.y > y) {
    height = static_cast<int>(int64_t{height} - (int64_t{r.y} - y));
    y = r.y;
  }
  // Negative here means that r starts beyond the far edge.
  if (width < 0 || height < 0) {
    width = 0;
    height = 0;
    return;
  }
  if (Right(r) < Right(*this)) width = static_cast<int>(Right(r) - x);
  if (Bottom(r) < Bottom(*this)) height = static_cast<int>(Bottom(r) - y);
  if (width < 0 || height < 0) {
    width = 0;
    height = 0;
  }
}

void QRect::Inset(int n) {
  x = static_cast<int>(int64_t{x} + n);
  y = static_cast<int>(int64_t{y} + n);
  int64_t w = int64_t{width} - 2 * int64_t{n};
  int64_t h = int64_t{height} - 2 * int64_t{n};
  // Width 10 with n = 5 would leave 0 and becomes 1; x has moved by 5 all the same.
  width = w < 1 ? 1 : static_cast<int>(w);
  height = h < 1 ? 1 : static_cast<int>(h);
}

int QRect::GetArea() const {
  return static_cast<int>(int64_t{width} * height);
}
