// RListBox: the menus' list box: a translucent dark panel with white
// shadowed item texts in a texture font and a fading bar under the selected
// items. It does not own its font.
#pragma once

#include "naxo/app/qlistbox.h"
#include "naxo/core/qcolor.h"

class DTexFont;

class RListBox : public QListBox {
 public:
  RListBox(QWindow* parent, const QRect* rect, int flags, DTexFont* font);
  ~RListBox() override;

  const char* GetClassName() const override { return "RListbox"; }
  void Paint(int arg) override;
  void GetItemSize(int* width, int* height) const override;
  void PaintItem(int index) override;
  // Rows that fit the list's height.
  int GetVisibleRows() const { return visibleRows; }

 private:
  DTexFont* font;
  QColor backColor{20, 20, 50, 185};
  QColor selectColor{155, 155, 255, 120};
  QColor selectFade{155, 155, 255, 0};
  int visibleRows = 0;
};
