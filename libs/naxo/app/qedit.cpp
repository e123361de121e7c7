/*
 * Edits one NUL-terminated buffer through a view of rows. Relayout turns the top offset into a
 * start and length for each visible row, and the cursor is a row and column in that table, so a
 * change of text or top needs Relayout before an offset is computed. Keys pass through
 * ProcessEvent and KeyPress, which move the cursor or edit through TypeChar, InsertChar and
 * Delete. Selection ends are plain buffer offsets that edits do not adjust, so DeleteSelection
 * drops them before it edits. Paint draws from the same row table.
 */
#include "naxo/app/qedit.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qkeychar.h"
#include "naxo/app/qprop.h"
#include "naxo/app/qscrollbar.h"
#include "naxo/app/qwidgethelp.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qeval.h"
#include "platform/os/osclipboard.h"

namespace {

constexpr int kMaxScanLine = 999998;
constexpr int kMaxTextLines = 9999999;
constexpr int kMaxDrawn = 255;
constexpr int kMaxExpanded = 248;

// The first range starts at '@', so that counts as a word character; bytes above 127 do not.
bool IsWordChar(char c) {
  return (c >= '@' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// At least 1, even without a font, because callers divide by it.
int FontHeight(const QFont* f) {
  return f ? std::max(1, static_cast<int>(f->GetHeight())) : 1;
}

}  // namespace

// The size is settled first because SetFont derives the row count from the window height. SetText
// runs while one row is visible, and SetFont then lays the text out again with the real count. The
// scroll bar comes last, so the UpdateScrollBar call inside SetText does nothing and the one at
// the end sets its range.
QEdit::QEdit(QWindow* parent, const QRect* r, int pcapacity, const char* initial, int pstyle)
    : QWindow(parent, r ? r->x : 0, r ? r->y : 0, r ? r->width : 0, r ? r->height : 0),
      style(pstyle),
      text(static_cast<size_t>(std::max(1, pcapacity)), '\0'),
      capacity(std::max(1, pcapacity)),
      font(QWidgetFont()) {
  if (!IsMultiLine())
    Size(GetWidth(), FontHeight(font) + 8);
  else if (style & SCROLL_BAR)
    Size(GetWidth() - 17, GetHeight());
  Create();
  SetText(initial);
  SetFont(font);
  SetTabIndex(-2);
  SetEventMask(0);
  SetFlags(WIDGET);
  if ((style & SCROLL_BAR) && IsMultiLine()) {
    const QRect sr(r->width - 19, 0, 17, r->height - 4);
    scrollBar = std::make_unique<QScrollBar>(this, &sr, QScrollBar::VERTICAL);
    scrollBar->SetCompoundOwner(this);
    UpdateScrollBar();
  }
}

QEdit::~QEdit() = default;

int QEdit::GetTextLength() const {
  return static_cast<int>(strnlen(text.data(), static_cast<size_t>(capacity)));
}

// The buffer is zeroed before the copy, so s must not point into this field's own text. Input
// longer than capacity - 1 is cut to leave room for the terminator, and null gives an empty text.
// The MODIFIED flag is left alone.
void QEdit::SetText(const char* s) {
  std::fill(text.begin(), text.end(), '\0');
  if (s) {
    const size_t n = std::min(strlen(s), static_cast<size_t>(capacity - 1));
    memcpy(text.data(), s, n);
  }
  top = 0;
  cursorLine = cursorColumn = desiredColumn = 0;
  ClearSelection();
  Relayout();
  UpdateScrollBar();
  Invalidate();
}

int QEdit::GetInt() const {
  return Eval(text.data());
}

void QEdit::SetFont(QFont* f) {
  font = f;
  // Rows are what fits after 8 pixels of margin: a height of 100 with a 14-pixel font gives 92 /
  // 14 = 6. The upper limit is the size of the row tables.
  visibleCount = IsMultiLine() ? std::clamp((GetHeight() - 8) / FontHeight(font), 1,
                                            kMaxVisibleLines)
                               : 1;
  Relayout();
}

// Fills the row table from top on, leaving newlines out of the lengths. For "ab", a newline and
// "cd" in three rows it records start 0 length 2, start 3 length 2 and start 5 length 0; rows past
// the end start at the terminator.
void QEdit::Relayout() {
  const int length = GetTextLength();
  int p = top;
  for (int i = 0; i < visibleCount; i++) {
    lineStart[static_cast<size_t>(i)] = p;
    int n = 0;
    while (p + n < length && text[static_cast<size_t>(p + n)] != '\n' && n < kMaxScanLine)
      n++;
    lineLength[static_cast<size_t>(i)] = n;
    p += n;
    if (p < length) p++;  // past the newline
  }
  // An edit or a scroll may have shortened the cursor's row. Without the clamp, CursorOffset could
  // point into a later line or past the text.
  cursorLine = std::clamp(cursorLine, 0, visibleCount - 1);
  cursorColumn = std::clamp(cursorColumn, 0, lineLength[static_cast<size_t>(cursorLine)]);
}

int QEdit::CursorOffset() const {
  return lineStart[static_cast<size_t>(cursorLine)] + cursorColumn;
}

int QEdit::TextLines() const {
  int lines = 1;
  for (int i = 0; text[static_cast<size_t>(i)] && lines < kMaxTextLines; i++)
    if (text[static_cast<size_t>(i)] == '\n') lines++;
  return lines;
}

// The line at top counts as 1, and a text ending in a newline has an empty last line that counts
// too.
int QEdit::LinesFromTop() const {
  int lines = 1;
  for (int i = top; text[static_cast<size_t>(i)]; i++)
    if (text[static_cast<size_t>(i)] == '\n') lines++;
  return lines;
}

// Rows after this one lie past the end of the text and only fill the view.
int QEdit::LastRealLine() const {
  return std::min(visibleCount, LinesFromTop()) - 1;
}

int QEdit::GetCursorTextLine() const {
  const int end = CursorOffset();
  return static_cast<int>(std::count(text.begin(), text.begin() + end, '\n'));
}

// Moves the view by one line and leaves cursorLine on its row, so the cursor ends up on other text
// unless the caller adjusts it. False when no newline follows top.
bool QEdit::ScrollDown() {
  const int length = GetTextLength();
  const char* nl = static_cast<const char*>(memchr(text.data() + top, '\n',
                                                   static_cast<size_t>(length - top)));
  if (!nl) return false;
  top = static_cast<int>(nl - text.data()) + 1;
  Relayout();
  return true;
}

// With lines starting at 0, 3 and 6 and top at 6, the search begins at the newline at 5 and stops
// at 3, just after the newline at 2.
bool QEdit::ScrollUp() {
  if (top == 0) return false;
  int p = top - 1;  // the newline ending the previous line
  while (p > 0 && text[static_cast<size_t>(p - 1)] != '\n')
    p--;
  top = p;
  Relayout();
  return true;
}

// From column 0 the cursor goes to the end of the line above, so a newline is crossed as one
// character. False only at the start of the text.
bool QEdit::MoveLeft() {
  if (cursorColumn > 0) {
    cursorColumn--;
  } else if (cursorLine > 0) {
    cursorLine--;
    cursorColumn = lineLength[static_cast<size_t>(cursorLine)];
  } else if (ScrollUp()) {
    cursorColumn = lineLength[0];
  } else {
    return false;
  }
  desiredColumn = cursorColumn;
  return true;
}

bool QEdit::MoveRight() {
  const char c = GetCursorChar();
  if (c == '\0') return false;
  if (c == '\n') {
    // On the bottom row, ScrollDown brings the next line under the unchanged cursorLine.
    if (cursorLine < visibleCount - 1)
      cursorLine++;
    else
      ScrollDown();
    cursorColumn = 0;
  } else {
    cursorColumn++;
  }
  desiredColumn = cursorColumn;
  return true;
}

// desiredColumn survives short lines during vertical moves. Going from column 10 to a line of 3
// characters puts the cursor at 3 with 10 remembered, and a following line of 12 characters puts
// it back at 10.
void QEdit::AlignColumn() {
  cursorColumn = desiredColumn = std::max(cursorColumn, desiredColumn);
  cursorColumn = std::min(cursorColumn, lineLength[static_cast<size_t>(cursorLine)]);
}

void QEdit::MoveUp() {
  if (cursorLine > 0)
    cursorLine--;
  else
    ScrollUp();
  AlignColumn();
}

// Scrolls only from the bottom row, with SCROLLS set and text still below the view; otherwise the
// cursor stops at the last real line.
void QEdit::MoveDown() {
  if (cursorLine < LastRealLine())
    cursorLine++;
  else if (cursorLine == visibleCount - 1 && (style & SCROLLS) && LinesFromTop() > visibleCount)
    ScrollDown();
  AlignColumn();
}

bool QEdit::Goto(int p) {
  if (p < 0) {
    qerr("QEdit:Goto() internal error; p<text");
    return false;
  }
  if (p > GetTextLength()) {
    qerr("QEdit:Goto() internal error; p beyond the text");
    return false;
  }
  if (!IsMultiLine()) {
    cursorLine = 0;
    cursorColumn = desiredColumn = p;
    return true;
  }
  // The view moves one line at a time until a row holds the offset, so a target above the view
  // ends on the top row and one below it on the bottom row.
  while (p < top && ScrollUp()) {
  }
  for (;;) {
    for (int i = 0; i <= LastRealLine(); i++) {
      const int s = lineStart[static_cast<size_t>(i)];
      // The upper bound is inclusive: the offset of a newline or of the terminator belongs to the
      // line it ends.
      if (p >= s && p <= s + lineLength[static_cast<size_t>(i)]) {
        cursorLine = i;
        cursorColumn = desiredColumn = p - s;
        return true;
      }
    }
    if (!ScrollDown()) break;
  }
  return false;
}

bool QEdit::Find(const char* what, int findFlags) {
  if (!what) return false;
  const size_t n = strlen(what);
  if (n >= static_cast<size_t>(kMaxFind)) {
    qwarn("QEdit:Find(); find string too big");
    return false;
  }
  if (n == 0) return false;
  if (findFlags & 1) {
    qwarn("QEdit: Find case dependent NYI");
    return false;
  }
  char upper[kMaxFind];
  for (size_t i = 0; i <= n; i++)
    upper[i] = static_cast<char>(toupper(static_cast<unsigned char>(what[i])));
  const int length = GetTextLength();
  const bool back = (findFlags & 4) != 0;
  const auto matches = [&](int at) {
    if (at < 0 || at + static_cast<int>(n) > length) return false;
    for (size_t i = 0; i < n; i++)
      if (toupper(static_cast<unsigned char>(text[static_cast<size_t>(at) + i])) != upper[i])
        return false;
    return true;
  };
  const int from = CursorOffset();
  // Starts one character away from the cursor, so repeating the search moves on to the next match.
  // It does not wrap, and a failed search leaves the cursor where it was.
  for (int at = back ? from - 1 : from + 1; back ? at >= 0 : at < length; at += back ? -1 : 1) {
    if (matches(at)) {
      Goto(at);
      Invalidate();
      return true;
    }
  }
  return false;
}

// Sets both ends to p, so an anchor exists while HasSelection stays false until Extend moves one
// end. A start of -1 means there is no anchor.
void QEdit::Anchor(int p) {
  if (style & NO_SELECTION) {
    ClearSelection();
    return;
  }
  selStart = selEnd = p;
  selDirection = 0;
}

// Keeps the anchor fixed while the other end moves: selEnd moves when selDirection is 1, selStart
// when it is -1. Anchored at 5, a move to 8 gives 5..8, to 3 gives 3..5, to 4 gives 4..5, and to 7
// swaps back to 5..7.
void QEdit::Extend(int p) {
  if (style & NO_SELECTION) {
    ClearSelection();
    return;
  }
  if (selStart < 0) {
    Anchor(p);
    return;
  }
  if (p < selStart) {
    if (selEnd < 0 || selDirection == 1) selEnd = selStart;
    selStart = p;
    selDirection = -1;
  } else if (selDirection == -1 && p <= selEnd) {
    selStart = p;
  } else {
    if (selDirection == -1) selStart = selEnd;
    selEnd = p;
    selDirection = 1;
  }
}

void QEdit::SelectAll() {
  if (style & NO_SELECTION) return;
  selStart = 0;
  selEnd = GetTextLength();
  selDirection = 1;
  Invalidate();
}

std::string QEdit::GetSelection() const {
  if (!HasSelection()) return {};
  const int a = std::min(selStart, selEnd);
  const int b = std::max(selStart, selEnd);
  return std::string(text.data() + a, static_cast<size_t>(b - a));
}

void QEdit::Copy() {
  if (HasSelection()) osClipboardSetText(GetSelection().c_str());
}

void QEdit::Cut() {
  Copy();
  DeleteSelection();
}

void QEdit::Paste() {
  // The selection goes first, so the clipboard text replaces it and starts at its lower end.
  DeleteSelection();
  std::string clip = osClipboardGetText();
  if (clip.size() > static_cast<size_t>(kPasteMax)) clip.resize(static_cast<size_t>(kPasteMax));
  InsertText(clip.c_str(), true);
  UpdateScrollBar();
}

void QEdit::DeleteSelection() {
  if (!HasSelection()) {
    ClearSelection();
    return;
  }
  const int a = std::min(selStart, selEnd);
  const int b = std::max(selStart, selEnd);
  ClearSelection();
  // Delete works from the cursor, which may be at either end of the selection, so it is put at the
  // lower end first.
  Goto(a);
  Delete(b - a);
  Invalidate();
}

void QEdit::Delete(int n) {
  if (IsReadOnly() || n <= 0) return;
  const int at = CursorOffset();
  const int length = GetTextLength();
  if (at >= length) return;
  n = std::min(n, length - at);
  // The + 1 carries the terminator along: with length 5, the cursor at 1 and n = 2, three bytes
  // move, two characters and the NUL.
  memmove(text.data() + at, text.data() + at + n, static_cast<size_t>(length - at - n + 1));
  state |= MODIFIED;
  Relayout();
}

// Inserts in front of the character under the cursor and leaves the cursor there; callers step
// over the new character with MoveRight. False when the field is read-only or full, or when a
// newline would need a row that a view without SCROLLS does not have.
bool QEdit::InsertChar(char c) {
  if (IsReadOnly()) return false;
  if (c == '\n' && !(style & SCROLLS) && LinesFromTop() >= visibleCount) return false;
  const int length = GetTextLength();
  if (length >= capacity - 1) return false;
  const int at = CursorOffset();
  memmove(text.data() + at + 1, text.data() + at, static_cast<size_t>(length - at + 1));
  text[static_cast<size_t>(at)] = c;
  state |= MODIFIED;
  Relayout();
  return true;
}

void QEdit::InsertText(const char* s, bool moveCursor) {
  if (!s) return;
  int inserted = 0;
  // InsertChar leaves the cursor in place, so going from the last character to the first gives the
  // right order: "c", "bc", "abc". The count lets the cursor pass only what went in.
  for (int i = static_cast<int>(strlen(s)) - 1; i >= 0; i--) {
    if (!InsertChar(s[i])) break;
    inserted++;
  }
  if (moveCursor)
    for (int i = 0; i < inserted; i++)
      MoveRight();
  Invalidate();
}

void QEdit::UpdateScrollBar() {
  if (!scrollBar) return;
  const int lines = TextLines();
  if (lines < visibleCount) {
    scrollBar->Hide();
    return;
  }
  // The bar's value is the number of lines above the view. With 12 lines and 5 rows the range is 0
  // to 7 and the proportion 5 of 12.
  QProp* prop = scrollBar->GetProp();
  prop->SetRange(0, lines - visibleCount);
  prop->SetProportion(visibleCount, lines);
  scrollBar->Show();
}

// Tells Ctrl+Up and Ctrl+Down where to stop. Empty, indented, comment, preprocessor and brace
// lines do not count, nor do lines starting with the two debug prefixes.
bool QEdit::IsDefinitionLine(int start) const {
  const char c = text[static_cast<size_t>(start)];
  if (c == '\0' || strchr("\n #*/{}", c)) return false;
  return strncmp(text.data() + start, "qdbg", 4) != 0 && strncmp(text.data() + start, "DEBUG_", 6) != 0;
}

void QEdit::TypeChar(char c) {
  // For the first character after Enter, '}' removes the two characters before the cursor and '#'
  // everything before it on the line. Delete acts at the cursor, so the column is moved back
  // first.
  if (state & LAST_ENTER) {
    if (c == '}' && cursorColumn > 1) {
      cursorColumn -= 2;
      Delete(2);
    } else if (c == '#' && cursorColumn > 0) {
      const int n = cursorColumn;
      cursorColumn = 0;
      Delete(n);
    }
  }
  DeleteSelection();
  // Measured before the newline goes in, while cursorLine is still the line being left. A line of
  // four spaces and '{' gives 4 + 2 = 6 spaces on the new one.
  int indent = 0;
  if (c == '\n' && (state & AUTO_INDENT)) {
    const int s = lineStart[static_cast<size_t>(cursorLine)];
    while (text[static_cast<size_t>(s + indent)] == ' ')
      indent++;
    const char first = text[static_cast<size_t>(s + indent)];
    if (first == '{' || first == '#') indent += 2;
  }
  // Overwriting removes the character under the cursor, but not a line end or a kept separator:
  // typing 5 at the dot of 12.34 with KEEP_DOT gives 125.34.
  if (style & OVERWRITE) {
    const char under = GetCursorChar();
    const bool keep = ((style & KEEP_DOT) && under == '.') || ((style & KEEP_COLON) && under == ':');
    if (!keep && under != '\0' && under != '\n') Delete(1);
  }
  if (InsertChar(c)) MoveRight();
  for (int i = 0; i < indent; i++)
    if (InsertChar(' ')) MoveRight();
  if (c == '\n') UpdateScrollBar();
}

bool QEdit::KeyPress(int key, int x, int y) {
  if (!focused) return QWindow::KeyPress(key, x, y);
  // The low 16 bits of key hold the key code, the bits above them the modifiers.
  const int base = key & 0xFFFF;
  // Modifier keys on their own leave before the selection is touched, so pressing Shift does not
  // drop it.
  if (base == 16 || base == 17 || base == 18) return false;
  if (!IsMultiLine() && (base == 33 || base == 34)) return false;
  const bool ctrl = (key & QKEY_CTRL) != 0;
  const bool movement = base >= 33 && base <= 40;
  // The anchor has to be taken before the cursor moves; Extend then closes the range at the new
  // offset after the move.
  if (movement) {
    if (key & QKEY_SHIFT) {
      if (selStart < 0) Anchor(CursorOffset());
    } else if (selStart >= 0) {
      ClearSelection();
      Invalidate();
    }
  }
  bool handled = true;
  if (key == 9) {
    if (!(state & TAB_SPACES)) return QWindow::KeyPress(key, x, y);
    InsertText("  ", true);
  } else if (key == 13 || key == 300) {
    if (IsMultiLine()) {
      state |= LAST_ENTER;
      TypeChar('\n');
      Invalidate();
      return true;
    }
    // Enter in a single-line field is reported as a click carrying the key. Without RETURN_HANDLED
    // the key then goes on to the base class as well.
    QWidgetSend(this, QEVENT_CLICK, key);
    if (!(style & RETURN_HANDLED)) return QWindow::KeyPress(key, x, y);
  } else if (key == (9 | QKEY_SHIFT)) {
    return QWindow::KeyPress(key, x, y);
  } else if (key == (35 | QKEY_CTRL)) {
    // Scrolls until the last line is at the top, then back by visibleCount - 1 lines so that it
    // ends on the bottom row. The exact tests for Ctrl+End and Ctrl+Home must precede the movement
    // branch, which also accepts their key codes.
    while (ScrollDown()) {
    }
    for (int i = 0; i < visibleCount - 1; i++)
      ScrollUp();
    cursorLine = LastRealLine();
    cursorColumn = 0;
  } else if (key == (36 | QKEY_CTRL)) {
    while (ScrollUp()) {
    }
    cursorLine = cursorColumn = desiredColumn = 0;
  } else if (movement) {
    switch (base) {
      case 33:
        // The first press goes to the top row. From there a page is visibleCount - 2 lines, so a
        // view of 10 rows moves by 8.
        if (cursorLine > 0)
          cursorLine = 0;
        else if (visibleCount >= 3)
          for (int i = 0; i < visibleCount - 2; i++)
            MoveUp();
        AlignColumn();
        break;
      case 34:
        if (cursorLine < LastRealLine())
          cursorLine = LastRealLine();
        else if (visibleCount >= 3)
          for (int i = 0; i < visibleCount - 2; i++)
            MoveDown();
        AlignColumn();
        break;
      case 35:
        cursorColumn = lineLength[static_cast<size_t>(cursorLine)];
        // A large remembered column makes a following Up or Down land at the end of lines up to 99
        // characters long.
        desiredColumn = 99;
        break;
      case 36:
        cursorColumn = desiredColumn = 0;
        break;
      case 37:
        if (ctrl) {
          while (!IsWordChar(GetCursorChar()) && MoveLeft()) {
          }
          while (IsWordChar(GetCursorChar()) && MoveLeft()) {
          }
          if (!IsWordChar(GetCursorChar())) MoveRight();
        } else {
          MoveLeft();
        }
        break;
      case 39:
        if (ctrl) {
          // Skips the rest of the word and then the gap: in "foo, bar" the cursor goes from 0 to 3
          // and on to 5.
          while (IsWordChar(GetCursorChar()) && MoveRight()) {
          }
          while (GetCursorChar() && !IsWordChar(GetCursorChar()) && MoveRight()) {
          }
        } else {
          MoveRight();
        }
        break;
      case 38:
      case 40: {
        const bool up = base == 38;
        if (ctrl) {
          // Walks line by line to the next definition line. An unchanged offset means the text has
          // no further line that way, and ends the loop.
          for (;;) {
            const int before = CursorOffset();
            if (up)
              MoveUp();
            else
              MoveDown();
            if (CursorOffset() == before) break;
            if (IsDefinitionLine(lineStart[static_cast<size_t>(cursorLine)])) break;
          }
          cursorColumn = desiredColumn = 0;
        } else if (up) {
          MoveUp();
        } else {
          MoveDown();
        }
        break;
      }
      default:
        break;
    }
    if (key & QKEY_SHIFT) Extend(CursorOffset());
    Invalidate();
  } else if (base == 8) {
    // Without a selection, Backspace is a step left and a forward delete. Read-only is tested
    // first because MoveLeft would otherwise still move the cursor.
    if (HasSelection())
      DeleteSelection();
    else if (!IsReadOnly() && MoveLeft())
      Delete(1);
  } else if (base == 46) {
    if (HasSelection())
      DeleteSelection();
    else
      Delete(1);
  } else if (key == (0x58 | QKEY_CTRL)) {
    Cut();
  } else if (key == (0x43 | QKEY_CTRL)) {
    Copy();
  } else if (key == (0x56 | QKEY_CTRL)) {
    Paste();
  } else {
    const char c = QKeyToChar(static_cast<uint32_t>(key));
    // The unsigned cast keeps characters above 127 as text; as signed values they would fall below
    // 32.
    if (static_cast<unsigned char>(c) < 32) handled = false;
    if (handled) {
      TypeChar(c);
      state &= ~LAST_ENTER;
    }
  }
  if (!handled) return QWindow::KeyPress(key, x, y);
  RepaintLines();
  return true;
}

// Picks the character whose cell holds the point: with 8-pixel characters, x = 20 leaves 18, two
// cells fit, and the column is 2. Points beyond the text go to the nearest real row or the line
// end. Either output pointer may be null.
int QEdit::PositionFromPoint(int x, int y, int* column, int* line) {
  int l = (y - 2) / FontHeight(font);
  l = std::clamp(l, 0, std::max(0, LastRealLine()));
  const int s = lineStart[static_cast<size_t>(l)];
  int col = 0;
  int sum = 0;
  while (col < lineLength[static_cast<size_t>(l)]) {
    const int w = font ? static_cast<int>(font->GetCharWidth(text[static_cast<size_t>(s + col)])) : 0;
    if (sum + w > x - 2) break;
    sum += w;
    col++;
  }
  if (column) *column = col;
  if (line) *line = l;
  return s + col;
}

void QEdit::RepaintLines() {
  Invalidate();
}

bool QEdit::ProcessEvent(QEvent* e) {
  if (scrollBar && e->target == scrollBar.get() &&
      (e->type == QEVENT_VALUE_CHANGED || e->type == QEVENT_CLICK)) {
    focused = 1;
    // The value counts lines from the start of the text, so the view returns to the top before it
    // scrolls down that many.
    const int line = scrollBar->GetProp()->GetValue();
    while (ScrollUp()) {
    }
    for (int i = 0; i < line && ScrollDown(); i++) {
    }
    Invalidate();
    return true;
  }
  if (e->type == QEVENT_KEY_PRESS) {
    if (!KeyPress(e->code, e->x, e->y)) return false;
    // The difference is the number of lines above the view: 12 in all and 9 from top give 3.
    if (scrollBar) scrollBar->GetProp()->SetValue(TextLines() - LinesFromTop());
    return true;
  }
  if (e->target != this) return QWindow::ProcessEvent(e);
  switch (e->type) {
    case QEVENT_BUTTON_PRESS: {
      if (e->code != 1) break;
      QWindowManager* wm = QWidgetManager();
      // If focus is refused, the cursor stays where it was and no drag begins.
      if (!wm || !wm->SetFocus(this)) break;
      int column = 0;
      int line = 0;
      PositionFromPoint(e->x, e->y, &column, &line);
      cursorLine = line;
      cursorColumn = desiredColumn = column;
      ClearSelection();
      state |= DRAGGING;
      Invalidate();
      // With the grab held, QEventConvert sends motion and release here even when the pointer is
      // outside the field. DRAGGING marks that the release has to give it back.
      wm->SetGrab(this);
      return false;
    }
    case QEVENT_BUTTON_RELEASE:
      if (state & DRAGGING) {
        state &= ~DRAGGING;
        if (QWindowManager* wm = QWidgetManager()) wm->ReleaseGrab();
      }
      break;
    case QEVENT_MOTION:
      if (state & DRAGGING) {
        // The first motion anchors at the offset where the press left the cursor, so this must
        // precede the cursor update. A click without motion selects nothing.
        if (selStart < 0) Anchor(CursorOffset());
        int column = 0;
        int line = 0;
        const int p = PositionFromPoint(e->x, e->y, &column, &line);
        cursorLine = line;
        cursorColumn = desiredColumn = column;
        Extend(p);
        Invalidate();
      }
      return true;
    case QEVENT_FOCUS_IN:
      focused = 1;
      // With the whole text selected, the first character typed replaces it, unless the field is
      // read-only.
      if (!IsMultiLine() && !(style & NO_SELECTION)) SelectAll();
      Invalidate();
      return true;
    case QEVENT_FOCUS_OUT:
      focused = 0;
      ClearSelection();
      break;
    default:
      break;
  }
  return QWindow::ProcessEvent(e);
}

void QEdit::Paint(int) {
  if (!IsVisible()) return;
  QCanvas* cv = GetCanvas();
  if (!cv) return;
  const int w = GetWidth();
  const int h = GetHeight();
  const int lh = FontHeight(font);
  cv->FaceFill(2, 2, w - 4, 2, false);
  cv->FaceFill(2, 2, 2, h - 4, false);
  cv->FaceFill(w - 4, 2, 2, h - 4, false);
  // Covers the strip left below the last whole row. The rows are filled afterwards and paint over
  // any part of it that they need.
  cv->FaceFill(2, h - lh - 1, w - 4, lh, false);
  cv->Inline(0, 0, w, h);
  if (font) cv->SetFont(font);
  const int a = HasSelection() ? std::min(selStart, selEnd) : -1;
  const int b = HasSelection() ? std::max(selStart, selEnd) : -1;
  const auto widthOf = [&](const char* s, int n) {
    return font ? static_cast<int>(font->GetTextWidth(s, n)) : 0;
  };
  for (int i = 0; i < visibleCount; i++) {
    const QRect box(4, 4 + i * lh, w - 8, lh);
    if (IsEnabled())
      cv->SetColor(255, 255, 255, 255);
    else
      cv->SetColor(QCanvas::PX_FACE);
    cv->Rectfill(&box);
    if (i > LastRealLine()) continue;
    const int s = lineStart[static_cast<size_t>(i)];
    const int n = std::min(lineLength[static_cast<size_t>(i)], kMaxDrawn);
    char shown[kMaxExpanded + 1];
    int m = 0;
    for (int j = 0; j < n && m < kMaxExpanded; j++) {
      const char c = text[static_cast<size_t>(s + j)];
      if (c == '\t') {
        // A tab gives at least one space and runs to the next multiple of 8: after two characters
        // it adds six.
        do {
          shown[m++] = ' ';
        } while (m % 8 && m < kMaxExpanded);
      } else {
        shown[m++] = (style & PASSWORD) ? '*' : c;
      }
    }
    shown[m] = '\0';
    if (a >= 0 && b > s && a <= s + n) {
      // Clips the selection to this row: offsets 3 to 12 on a row starting at 5 with 10 characters
      // give 0 to 7. The highlight is drawn after the background and before the text so that both
      // stay visible.
      const int from = std::max(a, s) - s;
      const int to = std::min(b, s + n) - s;
      const int x0 = widthOf(shown, std::min(from, m));
      const int x1 = widthOf(shown, std::min(to, m));
      cv->SetColor(126, 172, 220, 255);
      cv->Rectfill(box.x + x0, box.y, std::max(1, x1 - x0), lh);
    }
    if (font && m > 0) {
      cv->SetColor(textColour);
      cv->Text(shown, box.x, box.y, m);
    }
  }
  if (focused && IsEnabled() && !IsReadOnly()) {
    const int s = lineStart[static_cast<size_t>(cursorLine)];
    int cx = 0;
    // The caret has to follow the stars that were drawn, not the widths of the hidden characters.
    if (style & PASSWORD)
      cx = font ? static_cast<int>(font->GetCharWidth('*')) * cursorColumn : 0;
    else
      cx = widthOf(text.data() + s, cursorColumn);
    cv->SetColor(255, 80, 80, 255);
    cv->Rectfill(4 + cx, 4 + cursorLine * lh, 2, lh);
  }
}
