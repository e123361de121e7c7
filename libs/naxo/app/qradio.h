// QRadio: a radio button whose group is a plain number: turning one on turns
// off every other radio of its group known to the window manager. It sends
// its event (100) when chosen. It owns its text copy and colour.
#pragma once

#include "naxo/app/qwindow.h"
#include "naxo/core/qcolor.h"
#include "naxo/core/qstring.h"

class QFont;

class QRadio : public QWindow {
 public:
  QRadio(QWindow* parent, const QRect* rect, const char* text, int group);
  ~QRadio() override = default;

  const char* GetClassName() const override { return "QRadio"; }
  void Paint(int arg) override;
  bool ButtonPress(int button, int x, int y) override;
  bool ButtonRelease(int button, int x, int y) override;
  bool KeyPress(int key, int x, int y) override;

  void SetText(const char* text);
  void SetOn(bool state);
  bool IsOn() const { return on != 0; }
  void SetShortcutKey(int key, int second = 0) {
    shortcut = key;
    secondKey = second;
  }
  void SetEventType(int type) { eventType = type ? type : 100; }
  int GetGroup() const { return group; }
  void SetColor(const QColor* c) {
    if (c) textColour.Set(*c);
  }

 private:
  QColor textColour{0, 0, 0, 255};
  unsigned char pressed = 0;
  int on = 0;
  qstring text;
  QFont* font;
  int shortcut = 0;
  int secondKey = 0;
  int eventType = 100;
  int group;
};
