// RLabel: the menus' label: white text with a black shadow in a texture
// font. It does not own its font.
#pragma once

#include "naxo/app/qlabel.h"

class DTexFont;

class RLabel : public QLabel {
 public:
  RLabel(QWindow* parent, const QRect* rect, const char* text, DTexFont* font);
  ~RLabel() override = default;

  const char* GetClassName() const override { return "RLabel"; }
  void Paint(int arg) override;

 private:
  DTexFont* font;
};
