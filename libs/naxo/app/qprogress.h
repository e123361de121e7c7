// QProgress: a sunken progress bar with a text over it. It takes no input.
// It owns its text copy and colours.
#pragma once

#include "naxo/app/qwindow.h"
#include "naxo/core/qcolor.h"
#include "naxo/core/qstring.h"

class QFont;

class QProgress : public QWindow {
 public:
  QProgress(QWindow* parent, const QRect* rect, const char* text = nullptr);
  ~QProgress() override = default;

  const char* GetClassName() const override { return "QProgress"; }
  void Paint(int arg) override;

  void SetText(const char* text);
  // Both are divided by 10 while either exceeds 1000.
  void SetValue(int value, int maximum, bool repaint = true);
  int GetValue() const { return value; }
  int GetMaximum() const { return maximum; }
  // The filled width inside the frame.
  int GetFilledWidth() const;
  void SetColor(const QColor* c) {
    if (c) textColour.Set(*c);
  }
  void SetAlignment(int a) { alignment = a; }

 private:
  QColor grey40{40, 40, 40, 255};
  QColor grey70{70, 70, 70, 255};
  QColor textColour{0, 0, 0, 255};
  qstring text;
  QFont* font;
  int alignment = 0;
  int value = 0;
  int maximum = 1;
};
