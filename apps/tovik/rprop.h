// RProp: the menus' slider: a translucent white track with a dark outline
// and a white knob.
#pragma once

#include "naxo/app/qprop.h"

class RProp : public QProp {
 public:
  RProp(QWindow* parent, const QRect* rect, int type, int flags = 0);
  ~RProp() override = default;

  const char* GetClassName() const override { return "RProp"; }
  void Paint(int arg) override;
};

// Paints every visible widget but the shell over the menu frame just drawn,
// from the back of the window manager's list to the front.
void tvPaintWidgets();
