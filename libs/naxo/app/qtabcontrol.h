// QTabControl: a row of tab buttons over a page frame. Each tab has a list of
// page windows shown only while it is current. It sends 100 when a tab is
// chosen. It owns its buttons, page frame and flash timer, not the pages.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "naxo/app/qwindow.h"
#include "naxo/core/qstring.h"

class QButton;
class QGroup;
class QTimer;

class QTabControl : public QWindow {
 public:
  enum { HAS_AREA = 1, SHRINK = 2, FROM_RIGHT = 4, FIT_CAPTIONS = 8 };
  static constexpr int kMaxTabs = 500;
  using ChangeProc = void (*)(int oldIndex, int newIndex, QTabControl* control);

  QTabControl(QWindow* parent, const QRect* rect);
  // Defined out of line because the unique_ptr members hold types that are only declared here, and
  // deleting them needs the full definitions.
  ~QTabControl() override;

  const char* GetClassName() const override { return "QTabControl"; }
  void Hide() override;
  void Show() override;
  void Paint(int arg) override;
  bool ProcessEvent(QEvent* event) override;
  virtual QButton* CreateTabButton(const QRect* rect, const qstring& caption);

  bool AddTab(const qstring& caption, int value = 0, int id = -1, int position = -1);
  bool RemoveTab(int index);
  void MoveTab(int from, int to);
  void AddPage(int tab, QWindow* page);
  void RemovePage(int tab, QWindow* page);
  int SetCurrentTab(int index);
  int GetCurrentTab() const { return current; }
  int GetTabCount() const { return count; }
  void SetTabSize(int width, int height);
  void SetTabText(int index, const char* text);
  qstring GetTabText(int index) const;
  int GetTabId(int index) const;
  void SetTabId(int index, int id);
  int FindTabById(int id) const;
  int GetTabValue(int index) const;
  void SetTabValue(int index, int value);
  int FindTabByValue(int value) const;
  QButton* GetTabButton(int index) const;
  void GetPageRect(QRect* r) const;
  void FlashTab(int index);
  bool IsFlashing(int index) const;
  // Adds bits and leaves the earlier ones set: SHRINK followed by FIT_CAPTIONS gives 2 | 8 = 10,
  // and passing 0 changes nothing.
  void SetTabFlags(int f) { tabFlags |= f; }
  void SetChangeProc(ChangeProc proc) { onChange = proc; }
  // Lent to the caller; the control still deletes it.
  QGroup* GetPageFrame() const { return pageFrame.get(); }

 private:
  // The unique_ptr makes an entry move-only, so tabs change places by moving, and a button dies
  // with its entry. The page pointers are borrowed and are not deleted with it.
  struct Tab {
    std::unique_ptr<QButton> button;
    int id = -1;
    bool flashing = false;
    std::vector<QWindow*> pages;
  };
  void Layout();
  void ShowPages(int index, bool show);
  void StopFlash(int index);
  // Compares with count, not tabs.size(), so the two must be kept in step. While count is 0 it
  // refuses any index.
  bool Valid(int index) const { return index >= 0 && index < count; }

  // -1 stands for no current tab, a value that Valid refuses.
  int current = -1;
  int tabFlags = 0;
  int count = 0;
  std::unique_ptr<QTimer> flashTimer;
  ChangeProc onChange = nullptr;
  std::vector<Tab> tabs;
  std::unique_ptr<QGroup> pageFrame;
  QRect tabRect{0, 0, 50, 30};
  QRect area;
};
