// QCombo: a read-only QEdit, a "$DOWN" button and a QListBox that drops down
// below the edit. While the list is open the application's events run inside
// the combo's own loop, which ends on a choice, a second click on the button,
// a lost focus or a press elsewhere. It owns the three children.
#pragma once

#include <memory>

#include "naxo/app/qwindow.h"
#include "naxo/core/qstring.h"

class QButton;
class QEdit;
class QListBox;

class QCombo : public QWindow {
 public:
  static constexpr int kButtonWidth = 20;

  QCombo(QWindow* parent, const QRect* rect, int textCapacity, int flags = 0);
  ~QCombo() override;

  const char* GetClassName() const override { return "QCombo"; }
  void Hide() override;
  void Show() override;
  bool ProcessEvent(QEvent* event) override;
  virtual void Select(int index);

  void SetText(const char* text);
  const char* GetText() const;
  void Clear();
  bool AddString(const char* text);
  int GetSelectedItem() const;
  bool SelectText(const qstring& text);
  bool SelectByData(int data);
  void Sort();
  void SetRows(int rows);

  QEdit* GetEdit() const { return edit.get(); }
  QButton* GetButton() const { return button.get(); }
  QListBox* GetList() const { return list.get(); }
  // True while a drop-down runs (one at a time in the process).
  static bool IsDropDownOpen();

 private:
  void Build(int textCapacity, int flags);
  // False when the combo was deleted while the list was open.
  bool RunDropDown();
  void CopySelection();
  static bool DropDownProc(QEvent* event);

  std::unique_ptr<QEdit> edit;
  std::unique_ptr<QButton> button;
  std::unique_ptr<QListBox> list;
};
