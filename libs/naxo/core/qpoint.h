// QPoint: the integer point of windows, widgets and the canvas (pixels, y
// down). A plain value, companion of QRect.
#pragma once

class QPoint {
 public:
  QPoint() = default;
  QPoint(int px, int py) : x(px), y(py) {}

  int x = 0;
  int y = 0;
};
