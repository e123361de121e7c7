// QLabel: text or an image on its parent's canvas; a press on it sends event
// 100. It owns its text copy, colour and image, not its font.
#pragma once

#include <memory>

#include "naxo/app/qwindow.h"
#include "naxo/core/qcolor.h"
#include "naxo/core/qstring.h"

class QBitMap;
class QFont;
class QImage;

class QLabel : public QWindow {
 public:
  enum { FLAG_IMAGE = 1 };
  enum { STYLE_BOLD = 1 };

  // With FLAG_IMAGE the text names an image file; one that cannot be read
  // shows a blank 10 x 10 bitmap.
  QLabel(QWindow* parent, const QRect* rect, const char* text, int flags = 0);
  ~QLabel() override;

  const char* GetClassName() const override { return "QLabel"; }
  void Paint(int arg) override;
  bool ButtonPress(int button, int x, int y) override;

  void SetText(const char* text);
  const char* GetText() const { return hasText ? text.cstr() : nullptr; }
  void SetFont(QFont* f);
  void SetTextColor(const QColor& c) { textColour.Set(c); }
  void SetStyle(int s) { labelStyle = s; }
  void SetBitMap(QBitMap* bm) { bitmap = bm; }
  QBitMap* GetBitMap() const { return bitmap; }

 private:
  void FitText();

  QColor textColour{0, 0, 0, 255};
  qstring text;
  bool hasText = false;
  QBitMap* bitmap = nullptr;
  std::unique_ptr<QImage> image;
  std::unique_ptr<QBitMap> blank;
  QFont* font = nullptr;
  int labelStyle = 0;
};
