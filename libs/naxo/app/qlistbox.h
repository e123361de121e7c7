// QListBox: a single-column list of up to 500 text items with per-item
// colour, user data and selection, and a vertical scroll bar at its right
// edge. It sends 100 when an item is selected. It owns its items, its scroll
// bar and its optional second child.
#pragma once

#include <array>
#include <memory>

#include "naxo/app/qwindow.h"
#include "naxo/core/qcolor.h"
#include "naxo/core/qstring.h"

class QFont;
class QScrollBar;

struct QListItem {
  enum { SELECTED = 1, HOVER = 2 };
  qstring text;
  int flags = 0;
  int indent = 0;
  int reserved[2] = {0, 0};
  int data = -1;
  QColor colour{255, 255, 255, 255};
};

class QListBox : public QWindow {
 public:
  enum { MULTIPLE = 1, SHOW_ALL = 4, READ_ONLY = 8, NO_TRACKING = 16 };
  static constexpr int kMaxItems = 500;

  QListBox(QWindow* parent, const QRect* rect, int listFlags = 0);
  ~QListBox() override;

  const char* GetClassName() const override { return "QListBox"; }
  void Hide() override;
  void Show() override;
  void Paint(int arg) override;
  bool ProcessEvent(QEvent* event) override;
  virtual void GetItemSize(int* width, int* height) const;
  virtual void PaintItem(int index);

  bool AddString(const char* text);
  bool AddString(const qstring& text) { return AddString(text.cstr()); }
  // The list takes the item (deleted when refused).
  bool InsertItem(QListItem* item, int index);
  void RemoveItem(int index);
  void MoveItem(int from, int to);
  void Clear();
  void Reset();
  bool ListDirectory(const char* path);
  void Sort();
  void Select(int index);
  bool SelectString(const qstring& text);
  bool SelectByData(int data);
  void DeselectAll();
  int GetSelectedItem() const;
  int FindItemByData(int data) const;
  qstring GetItemText(int index) const;
  void SetItemText(int index, const char* text);
  int GetItemData(int index) const;
  void SetItemData(int index, int data);
  QColor GetItemColor(int index) const;
  void SetItemColor(int index, const QColor& c);
  bool IsItemVisible(int index) const;
  void GetItemRect(int index, QRect* r) const;
  bool SetRows(int n, bool update);
  void UpdateScrollBar();
  // The background colour an item is painted with.
  QColor ItemBackground(int index) const;

  int GetCount() const { return count; }
  int GetRows() const { return rows; }
  int GetFirst() const { return first; }
  QScrollBar* GetScrollBar() const { return scrollBar.get(); }
  void SetFont(QFont* f) { font = f; }
  QFont* GetFont() const { return font; }
  void SetExtra(QWindow* w) { extra.reset(w); }
  int GetListFlags() const { return listFlags; }

 private:
  int RowHeight() const;
  void AfterChange();

  std::unique_ptr<QWindow> extra;
  std::unique_ptr<QScrollBar> scrollBar;
  int listFlags;
  int first = 0;
  int rows = 0;
  int scrollBarUsed = 0;
  std::array<QListItem*, kMaxItems> items{};
  int count = 0;
  QFont* font = nullptr;
};
