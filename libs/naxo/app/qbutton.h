// QButton: the push button of the widget set. It paints a framed face (or one
// of two face textures), a caption or a built-in "$" symbol, follows mouse
// button 1 with a pressed state that knows whether the pointer is still
// inside, can be clicked by a shortcut key, and on a release inside sends
// one event (type 100 unless set otherwise). It owns its colours and face
// rectangles, not its font or textures.
#pragma once

#include "naxo/app/qwindow.h"
#include "naxo/core/qcolor.h"
#include "naxo/core/qstring.h"

class QFont;

class QButton : public QWindow {
 public:
  enum {
    FLAT = 0x02,
    PASS_KEY = 0x04,
    NO_SHADOW = 0x08,
    ACTIVE = 0x10,
    FACE_FILL = 0x20,
    FIT = 0x40,
    DOWN = 0x80,
    HOVER = 0x200,
  };
  // The extra word of a key event that a button sent: such keys click no button.
  static constexpr int kKeyMarker = 6775382;
  static constexpr int kFitLines = 5;

  QButton(QWindow* parent, const QRect* rect, const char* text);
  QButton(QWindow* parent, const QRect* rect, const qstring& text);
  ~QButton() override;

  const char* GetClassName() const override { return "QButton"; }
  void Paint(int arg) override;
  bool ButtonPress(int button, int x, int y) override;
  bool ButtonRelease(int button, int x, int y) override;
  bool KeyPress(int key, int x, int y) override;
  bool Motion(int x, int y) override;
  bool Enter() override;
  bool Leave() override;

  void SetText(const char* text);
  const char* GetText() const { return caption.cstr(); }
  void SetFont(QFont* f) { font = f; }
  QFont* GetFont() const { return font; }
  void SetAlignment(int a) { alignment = a; }
  void SetFlat() { style |= FLAT; }
  void SetPassKey(bool on) { style = on ? (style | PASS_KEY) : (style & ~PASS_KEY); }
  void SetShadow() { style &= ~NO_SHADOW; }
  void SetNoShadow() { style |= NO_SHADOW; }
  void SetActive() { style |= ACTIVE; }
  void SetInactive() { style &= ~ACTIVE; }
  void SetFaceFill() { style |= FACE_FILL; }
  void ClearFaceFill() { style &= ~FACE_FILL; }
  void SetFit() { style |= FIT; }
  void ClearFit() { style &= ~FIT; }
  void SetDown() { style |= DOWN; }
  void SetUp() { style &= ~DOWN; }
  int GetStyle() const { return style; }
  int GetPressState() const { return pressState; }
  void SetShortcut(int key, int second = 0) {
    shortcut = key;
    shortcutSecond = second;
  }
  int GetShortcut(int* second = nullptr) const {
    if (second) *second = shortcutSecond;
    return shortcut;
  }
  void SetEventType(int type) { eventType = type ? type : 100; }
  int GetEventType() const { return eventType; }
  void SetSymbolColor(const QColor* c) {
    if (c) captionColour.Set(*c);
  }
  void SetDownColor(const QColor& c) { downColour.Set(c); }
  void SetFaces(DTexture* up, const QRect* upRect, DTexture* down, const QRect* downRect);

  // The caption as drawn with the fit style: at most five lines, each cut to
  // the button width minus 5 with "..." at its end.
  qstring FitCaption() const;

 private:
  void PaintSymbol(int x, int y, int w, int h, int k, const QColor& c);

  QColor shadowColour{40, 40, 40, 255};
  QColor pressedShadowColour{70, 70, 70, 255};
  QColor captionColour{0, 0, 0, 255};
  QColor downColour{0, 0, 0, 255};
  int pressState = 0;
  int alignment = 0;
  int style = NO_SHADOW | ACTIVE;
  qstring caption{32};
  QFont* font = nullptr;
  int shortcut = 0;
  int shortcutSecond = 0;
  int eventType = 100;
  DTexture* upFace = nullptr;
  DTexture* downFace = nullptr;
  QRect upRect;
  QRect downRect;
};
