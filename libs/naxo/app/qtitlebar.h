// QTitleBar: the gradient caption strip across the top of a dialog. It owns
// its title copy, not its font.
#pragma once

#include "naxo/app/qwindow.h"
#include "naxo/core/qstring.h"

class QFont;

class QTitleBar : public QWindow {
 public:
  QTitleBar(QWindow* parent, const char* title, QFont* font = nullptr);
  ~QTitleBar() override = default;

  const char* GetClassName() const override { return "QTitleBar"; }
  void Paint(int arg) override;
  bool ProcessEvent(QEvent* event) override;

  void SetTitle(const char* text);
  const char* GetTitle() const { return title.cstr(); }

 private:
  QWindow* closeButton = nullptr;  // never made; a close click would become event 105
  QFont* font;
  qstring title;
};
