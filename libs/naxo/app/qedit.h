// QEdit: the text field of the widget set. It edits a fixed-capacity 8-bit
// text as one line or as several with a scrolling view and an optional
// vertical scroll bar, with a selection, the system clipboard, word-wise
// movement, automatic indentation, overwrite modes for formatted numbers, a
// password mode and a case-insensitive find. It owns its text buffer and its
// scroll bar, not its font.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "naxo/app/qwindow.h"
#include "naxo/core/qcolor.h"

class QFont;
class QScrollBar;

class QEdit : public QWindow {
 public:
  enum {
    MULTI_LINE = 0x001,
    SCROLLS = 0x004,
    RETURN_HANDLED = 0x008,
    READ_ONLY = 0x010,
    STYLE_20 = 0x020,
    PASSWORD = 0x040,
    SCROLL_BAR = 0x080,
    OVERWRITE = 0x100,
    KEEP_DOT = 0x200,
    KEEP_COLON = 0x400,
    NO_SELECTION = 0x800,
  };
  enum { MODIFIED = 0x01, AUTO_INDENT = 0x02, LAST_ENTER = 0x04, DRAGGING = 0x08, TAB_SPACES = 0x10 };
  static constexpr int kMaxVisibleLines = 100;
  static constexpr int kMaxFind = 80;
  static constexpr int kPasteMax = 1023;

  QEdit(QWindow* parent, const QRect* rect, int capacity, const char* text, int style);
  ~QEdit() override;

  const char* GetClassName() const override { return "QEdit"; }
  void Paint(int arg) override;
  bool ProcessEvent(QEvent* event) override;
  bool KeyPress(int key, int x, int y) override;
  virtual void RepaintLines();
  // The text offset under a window point, with its view column and line.
  virtual int PositionFromPoint(int x, int y, int* column, int* line);

  void SetText(const char* text);
  const char* GetText() const { return text.data(); }
  int GetTextLength() const;
  int GetInt() const;
  int GetCapacity() const { return capacity; }
  void SetFont(QFont* f);
  QFont* GetFont() const { return font; }
  void SetTextColor(const QColor* c) {
    if (c) textColour.Set(*c);
  }
  bool IsMultiLine() const { return (style & MULTI_LINE) != 0; }
  bool IsReadOnly() const { return (style & READ_ONLY) != 0; }
  void SetReadOnly() { style |= READ_ONLY; }
  bool IsStyle20() const { return (style & STYLE_20) != 0; }
  void SetReturnHandled() { style |= RETURN_HANDLED; }
  int GetStyle() const { return style; }
  bool IsModified() const { return (state & MODIFIED) != 0; }
  void SetModified() { state |= MODIFIED; }
  void ClearModified() { state &= ~MODIFIED; }
  void SetAutoIndent(bool on) { state = on ? (state | AUTO_INDENT) : (state & ~AUTO_INDENT); }
  void SetTabSpaces(bool on) { state = on ? (state | TAB_SPACES) : (state & ~TAB_SPACES); }
  int GetState() const { return state; }
  bool IsFocused() const { return focused != 0; }
  int GetCursorColumn() const { return cursorColumn; }
  int GetCursorLine() const { return cursorLine; }
  char GetCursorChar() const { return text[static_cast<size_t>(CursorOffset())]; }
  const char* GetCursorPointer() const { return text.data() + CursorOffset(); }
  int GetCursorOffset() const { return CursorOffset(); }
  int GetCursorTextLine() const;
  int GetVisibleLines() const { return visibleCount; }
  int GetTopOffset() const { return top; }
  QScrollBar* GetScrollBar() const { return scrollBar.get(); }

  // Moves the cursor to the character at the offset; false (with an error
  // message) outside the text.
  bool Goto(int offset);
  bool Goto(const char* p) { return Goto(static_cast<int>(p - text.data())); }
  // flags bit 0 case-sensitive (not offered), bit 2 backwards.
  bool Find(const char* what, int flags = 0);

  void SelectAll();
  bool HasSelection() const { return selStart >= 0 && selStart != selEnd; }
  std::string GetSelection() const;
  void Copy();
  void Cut();
  void Paste();
  void DeleteSelection();
  void Delete(int n = 1);
  bool InsertChar(char c);
  void InsertText(const char* s, bool moveCursor);

 private:
  int CursorOffset() const;
  void Relayout();
  bool ScrollDown();
  bool ScrollUp();
  int LinesFromTop() const;
  int TextLines() const;
  bool MoveLeft();
  bool MoveRight();
  void MoveUp();
  void MoveDown();
  void AlignColumn();
  int LastRealLine() const;
  void Anchor(int p);
  void Extend(int p);
  void ClearSelection() { selStart = selEnd = -1, selDirection = 0; }
  void UpdateScrollBar();
  void TypeChar(char c);
  bool IsDefinitionLine(int start) const;

  int focused = 0;
  int style;
  int state = 0;
  std::vector<char> text;
  int capacity;
  std::unique_ptr<QScrollBar> scrollBar;
  QFont* font = nullptr;
  QColor textColour{0, 0, 0, 255};
  std::array<int, kMaxVisibleLines> lineStart{};
  std::array<int, kMaxVisibleLines> lineLength{};
  int top = 0;
  int visibleCount = 1;
  int cursorColumn = 0;
  int cursorLine = 0;
  int desiredColumn = 0;
  int selStart = -1;
  int selEnd = -1;
  signed char selDirection = 0;
};
