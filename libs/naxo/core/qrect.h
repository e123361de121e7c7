// QRect: the integer rectangle that windows, widgets, the canvas and the
// settings files pass around (geometry, dialog placement, clip and fill
// boxes). It covers the columns x .. x + width - 1 and the rows
// y .. y + height - 1. A plain value; copies are member-wise.
#pragma once

class QRect {
 public:
  QRect() = default;
  QRect(int px, int py, int pwidth, int pheight) : x(px), y(py), width(pwidth), height(pheight) {}

  void SetPos(int px, int py) {
    x = px;
    y = py;
  }
  void SetSize(int pwidth, int pheight) {
    width = pwidth;
    height = pheight;
  }

  // True when (px, py) lies in [x, x + width) x [y, y + height).
  bool Contains(int px, int py) const;
  // True when the two rectangles share at least one pixel.
  bool Intersects(const QRect& r) const;
  // Grows this rectangle to cover r as well.
  void Include(const QRect& r);
  // Shrinks this rectangle to the part it shares with r; without a common
  // part a width or height ends at 0.
  void Intersect(const QRect& r);
  // Moves each edge n inwards; width and height stay at least 1.
  void Inset(int n);

  bool IsEmpty() const { return width <= 0 || height <= 0; }
  int GetArea() const;

  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
