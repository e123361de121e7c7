/*
 * Splits a width by ratios into column offsets and widths, once, in the constructor, then hands
 * out cell rectangles from left to right. Next moves the column on and calls NewRow after the last
 * one, so the object is a cursor that carries state between calls.
 */
#include "naxo/app/qtablepositions.h"

#include "naxo/core/qdebug.h"
#include "naxo/core/qrect.h"

QTablePositions::QTablePositions(int px0, int py0, int total, const int* ratios, int pcount,
                                 int prowHeight)
    : count(pcount), x0(px0), y0(py0), rowHeight(prowHeight) {
  if (count > kMaxColumns) {
    qwarn("QTablePositions:ctor; cols (%d) exceeds max %d", count, kMaxColumns);
    count = kMaxColumns;
  }
  // Zero columns keeps the loops below from reading a null ratios pointer.
  if (count < 0 || !ratios) count = 0;
  if (total < 1) {
    qwarn("QTablePositions: ctor; width (%d) should be >=1", total);
    total = 1;
  }
  int sum = 0;
  for (int i = 0; i < count; i++)
    sum += ratios[i];
  // A sum of 1 keeps the division below from dividing by zero.
  if (sum <= 0 || count <= 0) {
    qwarn("QTablePositions: ratios add up to <=0");
    sum = 1;
  }
  int at = 0;
  for (int i = 0; i < count; i++) {
    x[static_cast<size_t>(i)] = at;
    // Integer division rounds down: a total of 100 with ratios 1, 1, 1 gives widths of 33 at 0, 33
    // and 66, and the last pixel stays unused.
    width[static_cast<size_t>(i)] = total * ratios[i] / sum;
    at += width[static_cast<size_t>(i)];
  }
}

bool QTablePositions::Next(QRect* out) {
  // Without columns each call counts as a whole row, so a caller looping until true still ends.
  if (count == 0) {
    if (out) *out = QRect(x0, y0 + rowOffset, 0, rowHeight);
    NewRow();
    return true;
  }
  if (out)
    *out = QRect(x0 + x[static_cast<size_t>(column)], y0 + rowOffset,
                 width[static_cast<size_t>(column)], rowHeight);
  if (++column < count) return false;
  NewRow();
  return true;
}
