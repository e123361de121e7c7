// MenuProp and MenuPropList: the option rows of the options screens. A row is
// a label with exclusive choices (or a slider) bound to one or more keys of
// the main ini; the list reads them when the screen opens, writes them on
// Accept, and restarts the program when a row that needs it was changed. The
// list owns its rows' widgets and its buttons, not the ini.
#pragma once

#include <array>
#include <memory>

#include "naxo/core/qstring.h"

class QInfo;
class RButton;
class RCheck;
class RLabel;
class RProp;
class MenuPropList;
struct QEvent;

class MenuProp {
 public:
  enum { KIND_FREE = -1, KIND_ONOFF = 0, KIND_CHOICE = 1, KIND_SLIDER = 2 };
  enum { NEEDS_RESTART = 1 };
  static constexpr int kMaxChoices = 10;

  MenuProp();
  ~MenuProp();

  void Init(MenuPropList* owner, int kind, const char* keys, int x, int y, int flags,
            const char* labelText);
  // False at 10 choices.
  bool AddChoice(const char* labelText, const char* valueText);
  void Load(const QInfo* ini);
  void Save(QInfo* ini) const;
  // True when the click was on one of this row's choices.
  bool HandleClick(const QEvent* event);
  int GetChoice() const;
  int GetChoiceCount() const { return count; }
  RCheck* GetChoiceWidget(int i) const;
  int GetHeight() const;
  int GetY() const { return y; }
  int GetFlags() const { return flags; }
  RProp* GetSlider() const { return slider.get(); }

 private:
  MenuPropList* list = nullptr;
  int kind = KIND_FREE;
  int layout = 0;
  int x = 0;
  int y = 0;
  int flags = 0;
  qstring keys;
  std::unique_ptr<RLabel> label;
  std::array<std::unique_ptr<RCheck>, kMaxChoices> choices;
  std::array<qstring, kMaxChoices> values;
  int count = 0;
  int nextX = 0;
  std::unique_ptr<RProp> slider;
};

class MenuPropList {
 public:
  static constexpr int kMaxRows = 30;
  enum { RESULT_NONE = 0, RESULT_ACCEPT = 1, RESULT_CANCEL = 2 };

  MenuPropList(QInfo* ini, int x, int y, int width, int height, bool withButtons);
  // Restarts the program when a restart row was changed and accepted.
  ~MenuPropList();
  MenuPropList(const MenuPropList&) = delete;
  MenuPropList& operator=(const MenuPropList&) = delete;

  MenuProp* AddProp(int kind, const char* keys, const char* labelText, int flags);
  void LoadValues();
  int HandleClick(const QEvent* event);
  // Saves every row and writes the main ini to its file.
  void SaveAll();
  void SetChanged() { changed = true; }
  // Forgets a change, so that deleting the list restarts nothing.
  void ClearChanged() { changed = false; }
  bool IsChanged() const { return changed; }
  int GetWidth() const { return width; }
  int GetX() const { return x; }
  RButton* GetAccept() const { return accept.get(); }
  RButton* GetCancel() const { return cancel.get(); }
  MenuProp* GetRow(int i) { return i >= 0 && i < rowCount ? &rows[static_cast<size_t>(i)] : nullptr; }
  QInfo* GetIni() const { return ini; }

 private:
  QInfo* ini;
  bool changed = false;
  std::array<MenuProp, kMaxRows> rows;
  int rowCount = 0;
  std::unique_ptr<RButton> accept;
  std::unique_ptr<RButton> cancel;
  int x, y, width, height;
};
