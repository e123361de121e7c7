// QCheck: a check box with a caption. Every press and release toggles it and
// sends its event (100 unless set otherwise). It owns its caption and colour.
#pragma once

#include "naxo/app/qwindow.h"
#include "naxo/core/qcolor.h"
#include "naxo/core/qstring.h"

class QFont;

class QCheck : public QWindow {
 public:
  QCheck(QWindow* parent, const QRect* rect, const char* text);
  ~QCheck() override = default;

  const char* GetClassName() const override { return "check"; }
  void Paint(int arg) override;
  bool ButtonPress(int button, int x, int y) override;
  bool ButtonRelease(int button, int x, int y) override;
  bool KeyPress(int key, int x, int y) override;

  void SetText(const char* text);
  void SetState(bool on);
  bool GetState() const { return on != 0; }
  void SetShortcut(int key, int second = 0) {
    shortcut = key;
    shortcutSecond = second;
  }
  void SetEventType(int type) { eventType = type ? type : 100; }
  void SetColor(const QColor* c);

 private:
  QColor captionColour{0, 0, 0, 255};
  int pressed = 0;
  int on = 0;
  qstring caption{32};
  QFont* font = nullptr;
  int shortcut = 0;
  int shortcutSecond = 0;
  int eventType = 100;
};
