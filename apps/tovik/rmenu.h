// RMenu: the column of up to 14 item buttons of the main menu, with the
// title line and the offset that can park the buttons below the window.
// Owned by the menu framework while the menus are open; it owns its buttons.
#pragma once

#include <array>
#include <memory>

#include "naxo/core/qstring.h"

class DTexFont;
class RButton;
class QWindow;

class RMenu {
 public:
  static constexpr int kMaxItems = 14;

  RMenu() = default;
  ~RMenu();

  // False (with a message) at 14 items.
  bool Add(const char* text, QWindow* parent, DTexFont* font);
  void Clear();
  void StartAnimation();
  void SetBase(int x, int y) {
    baseX = x;
    baseY = y;
  }
  void SetTitle(const char* text) { title = text ? text : ""; }
  const char* GetTitle() const { return title.cstr(); }
  int GetCount() const { return count; }
  RButton* GetButton(int i) const;
  // The item whose button is the window, or -1.
  int FindButton(const void* window) const;
  void ShowItems(bool show);

 private:
  int count = 0;
  std::array<qstring, kMaxItems> items;
  qstring title;
  std::array<std::unique_ptr<RButton>, kMaxItems> buttons;
  int baseX = 0;
  int baseY = 0;
};
