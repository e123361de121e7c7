// DFrameport: a rectangle of the window that shows what one director
// selects. The director is not owned.
#pragma once

#include "naxo/core/qrect.h"

class DDirector;

class DFrameport {
 public:
  DFrameport() = default;
  explicit DFrameport(const QRect& rect)
      : x(rect.x), y(rect.y), width(rect.width), height(rect.height) {}

  void SetDirector(DDirector* d) { director = d; }
  DDirector* GetDirector() const { return director; }
  int GetX() const { return x; }
  int GetY() const { return y; }
  int GetWidth() const { return width; }
  int GetHeight() const { return height; }

 private:
  DDirector* director = nullptr;
  int x = 0, y = 0, width = 0, height = 0;
};
