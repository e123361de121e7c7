// RButton: the menus' button. It keeps the push button's behaviour and draws
// a translucent fill that can grow in, a white frame and white text with a
// soft shadow in a texture font, shrinking the text until it fits; or a
// texture with a normal and a pressed part. It does not own its font or
// texture.
#pragma once

#include "apps/tovik/rramp.h"
#include "naxo/app/qbutton.h"
#include "naxo/core/qcolor.h"

class DTexFont;
class DTexture;

class RButton : public QButton {
 public:
  enum { STYLE_FILL = 1 };

  RButton(QWindow* parent, const QRect* rect, const char* text, DTexFont* font);
  RButton(QWindow* parent, const QRect* rect, const qstring& text, DTexFont* font);
  ~RButton() override = default;

  const char* GetClassName() const override { return "RButton"; }
  void Paint(int arg) override;
  bool KeyPress(int key, int x, int y) override;
  bool Motion(int x, int y) override;

  void SetTexture(DTexture* tex, const QRect* normal, const QRect* pressed);
  void StartAnimation(int durationMs, int delayMs) { widthRamp.Start(100, durationMs, delayMs); }
  void SetAlign(int a) { align = a; }
  void SetStyle(int s) { style = s; }
  DTexFont* GetFont() const { return font; }
  // The width the fill is drawn with now, from the grow-in ramp.
  int GetDrawnWidth();
  // The horizontal text scale the last paint drew with.
  float GetLastTextScale() const { return lastTextScale; }

 private:
  void Init();
  void PaintTextured();
  void PaintWithFont();

  DTexFont* font;
  int align = 0;
  int style = STYLE_FILL;
  QColor normalFill{255, 255, 255, 95};
  QColor hoverFill{255, 255, 255, 120};
  QColor fadeColor{155, 255, 255, 0};
  QColor shadowColor{0, 0, 0, 128};
  QColor textColor{255, 255, 255, 255};
  QColor focusTextColor{255, 255, 255, 255};
  DTexture* texture = nullptr;
  QRect normalRect;
  QRect pressedRect;
  RRamp widthRamp{100};
  float lastTextScale = 1.0f;
};
