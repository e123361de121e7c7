/*
 * Keeps text items in an array of owned pointers and shows the stretch of them that begins at
 * first and is rows long. Calls that add or remove items end in AfterChange, which rebuilds the
 * scroll bar and repaints; the bar's events come back through ProcessEvent, which copies its value
 * into first. Selection and hover are flag bits in the items, so they travel with an item when the
 * list is sorted. Slots below count hold an item and those from count on must be null, because the
 * destructor deletes every slot.
 */
#include "naxo/app/qlistbox.h"

#include <algorithm>
#include <cstring>

#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qprop.h"
#include "naxo/app/qscrollbar.h"
#include "naxo/app/qwidgethelp.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qdirectory.h"

QListBox::QListBox(QWindow* parent, const QRect* r, int plistFlags)
    : QWindow(parent, r ? r->x : 0, r ? r->y : 0, r ? r->width : 0, r ? r->height : 0),
      listFlags(plistFlags),
      font(QWidgetFont()) {
  // A height of 108 with a 20 pixel font gives (108 - 8) / 20 = 5 rows. Without a font this is 0,
  // which SetRows raises to 1.
  const int rh = RowHeight();
  rows = rh > 0 ? (GetHeight() - 8) / rh : 0;
  Create();
  // SetRows takes the place and width of its new bar from the existing one and refuses to work
  // without one, so a first bar is made here.
  const QRect sr(GetWidth() - 19, 2, 17, GetHeight() - 4);
  scrollBar = std::make_unique<QScrollBar>(this, &sr, QScrollBar::VERTICAL);
  scrollBar->SetCompoundOwner(this);
  SetRows((listFlags & SHOW_ALL) ? count : rows, true);
}

QListBox::~QListBox() {
  for (QListItem*& item : items) {
    delete item;
    item = nullptr;
  }
}

int QListBox::RowHeight() const {
  return font ? static_cast<int>(font->GetHeight()) : 0;
}

void QListBox::GetItemSize(int* width, int* height) const {
  int w = GetWidth() - 8;
  if (scrollBar && scrollBar->IsVisible()) w -= scrollBar->GetWidth();
  if (width) *width = w;
  if (height) *height = RowHeight();
}

// Replaces the scroll bar by one of the new height, so pointers to the old bar are dead
// afterwards. The list takes a new height too: 5 rows of 20 pixels make 105. An empty list still
// gets one row.
bool QListBox::SetRows(int n, bool update) {
  if (!scrollBar) return false;
  n = std::max(1, n);
  const QRect old = scrollBar->GetRelativeRect();
  const int rh = RowHeight();
  scrollBar.reset();
  const QRect sr(old.x, old.y, old.width, n * rh);
  scrollBar = std::make_unique<QScrollBar>(this, &sr, QScrollBar::VERTICAL);
  scrollBar->SetCompoundOwner(this);
  scrollBar->Hide();
  rows = n;
  Size(GetWidth(), n * rh + 5);
  if (update) UpdateScrollBar();
  return true;
}

void QListBox::UpdateScrollBar() {
  if (!scrollBar) return;
  QProp* prop = scrollBar->GetProp();
  prop->SetRange(0, count - rows);
  prop->SetProportion(rows, count);
  if (rows < count) {
    // The last possible top row is count - rows, 7 for 12 items in 5 rows. A bar that stands past
    // it is pulled back together with first.
    if (count - rows < prop->GetValue()) {
      first = count - rows;
      prop->SetValue(first);
    }
    // A hidden list only notes here that the bar is needed; Show brings it up later.
    scrollBarUsed = 1;
    if (IsVisible()) scrollBar->Show();
  } else {
    scrollBar->Hide();
  }
}

// With SHOW_ALL the window grows and shrinks with the item count; otherwise the number of rows
// stays as it is.
void QListBox::AfterChange() {
  SetRows((listFlags & SHOW_ALL) ? count : rows, true);
  Invalidate();
}

bool QListBox::AddString(const char* text) {
  if (count >= kMaxItems - 1) return false;
  auto* item = new QListItem;
  item->text = text ? text : "";
  items[static_cast<size_t>(count++)] = item;
  AfterChange();
  return true;
}

// Takes over the item in every case: a refused one is deleted, so the caller must not touch it
// after false. An index equal to count appends.
bool QListBox::InsertItem(QListItem* item, int index) {
  if (!item || index < 0 || index > count || count >= kMaxItems) {
    delete item;
    return false;
  }
  // Runs from the top down, so that each pointer is copied before its slot is overwritten.
  for (int i = count; i > index; i--)
    items[static_cast<size_t>(i)] = items[static_cast<size_t>(i - 1)];
  items[static_cast<size_t>(index)] = item;
  count++;
  AfterChange();
  return true;
}

void QListBox::RemoveItem(int index) {
  if (index < 0 || index >= count) return;
  delete items[static_cast<size_t>(index)];
  for (int i = index; i < count - 1; i++)
    items[static_cast<size_t>(i)] = items[static_cast<size_t>(i + 1)];
  // After the shift the last slot repeats its neighbour, or holds the deleted item; left there, it
  // would be deleted twice.
  items[static_cast<size_t>(--count)] = nullptr;
  AfterChange();
}

// Works on a copy because RemoveItem deletes the original. The target counts in the list without
// the moved item: moving 0 to 2 in A B C D gives B C A D.
void QListBox::MoveItem(int from, int to) {
  if (from < 0 || from >= count || to < 0 || to >= count) return;
  auto* copy = new QListItem(*items[static_cast<size_t>(from)]);
  RemoveItem(from);
  InsertItem(copy, to);
}

void QListBox::Clear() {
  for (int i = 0; i < count; i++) {
    delete items[static_cast<size_t>(i)];
    items[static_cast<size_t>(i)] = nullptr;
  }
  count = 0;
  AfterChange();
}

// Unlike Clear, also returns first and the bar to the top, so new content starts at its first
// item.
void QListBox::Reset() {
  for (int i = 0; i < count; i++) {
    delete items[static_cast<size_t>(i)];
    items[static_cast<size_t>(i)] = nullptr;
  }
  count = 0;
  first = 0;
  if (scrollBar) {
    QProp* prop = scrollBar->GetProp();
    prop->SetRange(0, 0);
    prop->SetProportion(0, 0);
    prop->SetValue(0);
  }
  AfterChange();
}

// The old items go even when the directory cannot be opened. Only "." is skipped, so ".." stays as
// an entry. When the list is full the remaining entries are dropped and the result is still true.
bool QListBox::ListDirectory(const char* path) {
  Reset();
  QDirectory dir(path);
  if (!dir.IsOpen()) return false;
  char entry[QDirectory::kNameSize];
  while (dir.ReadEntry(entry)) {
    if (!strcmp(entry, ".")) continue;
    if (!AddString(entry)) break;
  }
  Sort();
  return true;
}

// Sorts just the filled slots, as the comparison reads through both pointers. The order is by
// byte, so "Z" comes before "a".
void QListBox::Sort() {
  std::stable_sort(items.begin(), items.begin() + count, [](const QListItem* a, const QListItem* b) {
    return strcmp(a->text.cstr(), b->text.cstr()) < 0;
  });
  Invalidate();
}

void QListBox::Select(int index) {
  if (listFlags & READ_ONLY) return;
  if (index >= count) {
    qwarn("QListBox:Select(%d) out of range 0..%d", index, count - 1);
    return;
  }
  // An item that is already selected sends no second event.
  if (index < 0 || (items[static_cast<size_t>(index)]->flags & QListItem::SELECTED)) return;
  if (!(listFlags & MULTIPLE))
    for (int i = 0; i < count; i++)
      items[static_cast<size_t>(i)]->flags &= ~QListItem::SELECTED;
  // Set before the event goes out, so that its receiver finds the new selection.
  items[static_cast<size_t>(index)]->flags |= QListItem::SELECTED;
  QWidgetSend(this, QEVENT_CLICK);
  Invalidate();
}

// Picks the first item with this text. True means that it was found, even if Select then changed
// nothing.
bool QListBox::SelectString(const qstring& text) {
  for (int i = 0; i < count; i++)
    if (items[static_cast<size_t>(i)]->text == text) {
      Select(i);
      return true;
    }
  return false;
}

bool QListBox::SelectByData(int data) {
  const int i = FindItemByData(data);
  if (i < 0) return false;
  Select(i);
  return true;
}

void QListBox::DeselectAll() {
  for (int i = 0; i < count; i++)
    items[static_cast<size_t>(i)]->flags &= ~QListItem::SELECTED;
  Invalidate();
}

// With several items selected this is the topmost one.
int QListBox::GetSelectedItem() const {
  for (int i = 0; i < count; i++)
    if (items[static_cast<size_t>(i)]->flags & QListItem::SELECTED) return i;
  return -1;
}

int QListBox::FindItemByData(int data) const {
  for (int i = 0; i < count; i++)
    if (items[static_cast<size_t>(i)]->data == data) return i;
  return -1;
}

qstring QListBox::GetItemText(int index) const {
  if (index < 0 || index >= count) return qstring("");
  return items[static_cast<size_t>(index)]->text;
}

void QListBox::SetItemText(int index, const char* text) {
  if (index < 0 || index >= count) return;
  items[static_cast<size_t>(index)]->text = text ? text : "";
  Invalidate();
}

int QListBox::GetItemData(int index) const {
  return index < 0 || index >= count ? 0 : items[static_cast<size_t>(index)]->data;
}

void QListBox::SetItemData(int index, int data) {
  if (index >= 0 && index < count) items[static_cast<size_t>(index)]->data = data;
}

QColor QListBox::GetItemColor(int index) const {
  if (index < 0 || index >= count) return QColor(255, 255, 255, 255);
  return items[static_cast<size_t>(index)]->colour;
}

void QListBox::SetItemColor(int index, const QColor& c) {
  if (index >= 0 && index < count) items[static_cast<size_t>(index)]->colour.Set(c);
}

bool QListBox::IsItemVisible(int index) const {
  return index >= 0 && index < count && index >= first && index < first + rows;
}

// The index is not checked. With first at 3 and rows of 20 pixels, item 5 starts at y = 4 + 2 * 20
// = 44.
void QListBox::GetItemRect(int index, QRect* r) const {
  if (!r) return;
  int w = 0;
  int h = 0;
  GetItemSize(&w, &h);
  // Window-relative: the canvas adds the list's own position.
  *r = QRect(4, 4 + (index - first) * h, w, h);
}

void QListBox::Hide() {
  QWindow::Hide();
  if (scrollBar) scrollBar->Hide();
  if (extra) extra->Hide();
}

void QListBox::Show() {
  QWindow::Show();
  if (scrollBar && scrollBarUsed && rows < count) scrollBar->Show();
}

bool QListBox::ProcessEvent(QEvent* e) {
  if (scrollBar && e->target == scrollBar.get()) {
    if (e->type == QEVENT_CLICK || e->type == QEVENT_VALUE_CHANGED) {
      first = scrollBar->GetProp()->GetValue();
      Invalidate();
      return true;
    }
    return false;
  }
  if (e->target == this && e->type == QEVENT_BUTTON_PRESS) {
    for (int i = first; i < first + rows && i < count; i++) {
      QRect r;
      GetItemRect(i, &r);
      if (r.Contains(e->x, e->y)) {
        // Select ignores an item that is already selected; with the flag dropped first, a press on
        // the selected row sends its click again.
        items[static_cast<size_t>(i)]->flags &= ~QListItem::SELECTED;
        Select(i);
        break;
      }
    }
    return false;
  }
  // Clears the hover flag on the rows in view, then sets it on the one under the pointer. A
  // repaint is asked for only when that row changed, not on every motion.
  if (e->target == this && e->type == QEVENT_MOTION) {
    if (listFlags & NO_TRACKING) return false;
    int was = -1;
    int now = -1;
    for (int i = first; i < first + rows && i < count; i++) {
      QListItem* item = items[static_cast<size_t>(i)];
      if (item->flags & QListItem::HOVER) was = i;
      item->flags &= ~QListItem::HOVER;
      QRect r;
      GetItemRect(i, &r);
      if (r.Contains(e->x, e->y)) now = i;
    }
    if (now >= 0) items[static_cast<size_t>(now)]->flags |= QListItem::HOVER;
    if (was != now) Invalidate();
    return false;
  }
  return QWindow::ProcessEvent(e);
}

// White stands for an item without a colour of its own and gets the standard colours. Other
// colours are halved when selected and doubled under the pointer: (100, 200, 50) becomes (50, 100,
// 25) or (200, 255, 100). The index must be valid; PaintItem checks it.
QColor QListBox::ItemBackground(int index) const {
  const QListItem* item = items[static_cast<size_t>(index)];
  const bool selected = item->flags & QListItem::SELECTED;
  const bool hover = item->flags & QListItem::HOVER;
  const unsigned rgba = item->colour.GetRGBA();
  if (rgba == 0xFFFFFFFFu) {
    if (selected && hover) return QColor(58, 128, 186, 255);
    if (selected) return QColor(0, 0, 128, 255);
    if (hover) return QColor(229, 239, 247, 255);
    return QColor(255, 255, 255, 255);
  }
  const int r = static_cast<int>(rgba >> 24);
  const int g = static_cast<int>((rgba >> 16) & 0xFF);
  const int b = static_cast<int>((rgba >> 8) & 0xFF);
  if (selected) return QColor(r / 2, g / 2, b / 2, 255);
  // Doubling a channel above 127 would wrap; it stays at full.
  if (hover) return QColor(std::min(255, 2 * r), std::min(255, 2 * g), std::min(255, 2 * b), 255);
  return item->colour;
}

void QListBox::PaintItem(int index) {
  if (index < 0 || index >= count) return;
  QCanvas* cv = GetCanvas();
  if (!cv) return;
  QRect r;
  GetItemRect(index, &r);
  cv->SetColor(ItemBackground(index));
  cv->Rectfill(&r);
  if (!font) return;
  const QListItem* item = items[static_cast<size_t>(index)];
  cv->SetFont(font);
  if (item->flags & QListItem::SELECTED)
    cv->SetColor(255, 255, 255, 255);
  else
    cv->SetColor(0, 0, 0, 255);
  const char* text = item->text.cstr();
  const float limit = static_cast<float>(r.width - item->indent);
  int n = static_cast<int>(strlen(text));
  const float width = font->GetTextWidth(text);
  // The cut is first guessed from the average character width: 40 characters 400 pixels wide in a
  // space of 100 give 10. Since widths differ, characters are then dropped until the rest fits. An
  // indent wider than the row makes the guess negative, hence the limit at 0.
  if (width > limit && width > 0) {
    n = static_cast<int>(static_cast<float>(n) * limit / width);
    while (n > 1 && font->GetTextWidth(text, n) > limit)
      n--;
    n = std::max(n, 0);
  }
  cv->Text(text, r.x + item->indent, r.y, n);
}

void QListBox::Paint(int) {
  if (!IsVisible()) return;
  QCanvas* cv = GetCanvas();
  if (!cv) return;
  const int w = GetWidth();
  const int h = GetHeight();
  int inner = w;
  if (scrollBar && scrollBar->IsVisible()) inner -= scrollBar->GetWidth();
  cv->Inline(0, 0, w, h);
  cv->SetColor(255, 255, 255, 255);
  // The whole inside is cleared only when the items leave rows empty; otherwise each row paints
  // its own background and the edges below are enough.
  if (count - first < rows) cv->Rectfill(2, 2, inner - 4, h - 4);
  const int rh = RowHeight();
  cv->Rectfill(2, 2, inner - 4, 2);
  cv->Rectfill(2, 2, 2, h - 4);
  cv->Rectfill(inner - 4, 2, 2, h - 4);
  // Clears what may be left under the last row. It can overlap that row, so it has to come before
  // the items are painted.
  cv->Rectfill(2, h - 2 - rh, inner - 4, rh);
  for (int i = first; i < first + rows && i < count; i++)
    PaintItem(i);
}
