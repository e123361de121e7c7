// QScrollBar: two arrow buttons with a QProp slider between them. It turns
// their events into its own (100 from the arrows, 100 and 104 from the
// slider) so that its owner sees one widget. It owns the three children.
#pragma once

#include <memory>

#include "naxo/app/qwindow.h"

class QButton;
class QProp;

class QScrollBar : public QWindow {
 public:
  enum { HORIZONTAL = 0, VERTICAL = 1 };

  QScrollBar(QWindow* parent, const QRect* rect, int orientation);
  ~QScrollBar() override;

  const char* GetClassName() const override { return "QScrollBar"; }
  void Hide() override;
  void Show() override;
  bool ProcessEvent(QEvent* event) override;

  // Moves the bar and lays out its children again.
  void Place(int x, int y);
  QProp* GetProp() const { return prop.get(); }
  QButton* GetFirstButton() const { return first.get(); }
  QButton* GetSecondButton() const { return second.get(); }
  int GetOrientation() const { return orientation; }

 private:
  int orientation;
  std::unique_ptr<QButton> first;
  std::unique_ptr<QButton> second;
  std::unique_ptr<QProp> prop;
};
