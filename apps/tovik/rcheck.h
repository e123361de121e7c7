// RCheck: the menus' check box: a white box with a red mark and a shadowed
// caption in a texture font. It does not own its font.
#pragma once

#include "naxo/app/qcheck.h"

class DTexFont;

class RCheck : public QCheck {
 public:
  RCheck(QWindow* parent, const QRect* rect, const char* text, DTexFont* font);
  ~RCheck() override = default;

  const char* GetClassName() const override { return "RCheck"; }
  void Paint(int arg) override;
  // 0 white text with a shadow, 1 black text.
  void SetTextStyle(int s) { textStyle = s; }
  // The caption drawn beside the box; the widget keeps its size.
  void SetCaption(const char* text) {
    caption = text ? text : "";
    SetText(text);
  }
  const char* GetCaption() const { return caption.cstr(); }

 private:
  DTexFont* font;
  int textStyle = 0;
  qstring caption;
};
