// QGroup: a framed box with an optional title, drawn on its parent's canvas
// (the frame around the back canvas, the page frame of a tab control). It
// takes no input. It owns its title and colour.
#pragma once

#include "naxo/app/qwindow.h"
#include "naxo/core/qcolor.h"
#include "naxo/core/qstring.h"

class QFont;

class QGroup : public QWindow {
 public:
  // Made and created at once; a null title is none.
  QGroup(QWindow* parent, const QRect* rect, const char* title = nullptr);
  QGroup(QWindow* parent, const QRect* rect, const qstring& title);
  ~QGroup() override = default;

  const char* GetClassName() const override { return "QGroup"; }
  void Paint(int arg) override;

  void SetTitle(const char* text);
  const char* GetTitle() const { return title.cstr(); }
  void SetFont(QFont* f) { font = f; }
  // A group that is not transparent fills its box with the panel colour.
  void SetTransparent(bool on) { transparent = on ? 1 : 0; }

 private:
  QColor titleColour{0, 0, 0, 255};
  qstring title;
  QFont* font = nullptr;
  unsigned char transparent = 1;
};
