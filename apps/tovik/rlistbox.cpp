/*
 * Draws a list box whose rows are as high as its texture font. GetItemSize supplies the row size
 * to both the constructor, which works out how many rows fit, and PaintItem, which places each
 * one. Paint draws the background and then the items from GetFirst() onwards.
 */
#include "apps/tovik/rlistbox.h"

#include <GL/gl.h>

#include "naxo/app/qcanvas.h"
#include "naxo/app/qscrollbar.h"
#include "naxo/core/qdebug.h"
#include "zq/texture/dtexfont.h"

RListBox::RListBox(QWindow* parent, const QRect* r, int boxFlags, DTexFont* pfont)
    : QListBox(parent, r, boxFlags), font(pfont) {
  if (!font) qerr("RListBox: can't pass empty font");
  int rowHeight = 0;
  GetItemSize(nullptr, &rowHeight);
  // The 8 pixels are the margins, 4 on each side: a height of 108 with rows of 20 shows 5. The
  // count is worked out only here, and without a font it is 0.
  visibleRows = rowHeight > 0 && r ? (r->height - 8) / rowHeight : 0;
  if (visibleRows < 0) visibleRows = 0;
  if (QCanvas* cv = GetCanvas()) cv->SetDoubleBuffer(1);
}

RListBox::~RListBox() {
  qdbg("RListBox dtor\n");
}

// Either pointer may be null. A visible scroll bar narrows the row.
void RListBox::GetItemSize(int* width, int* height) const {
  int w = GetWidth() - 8;
  if (GetScrollBar() && GetScrollBar()->IsVisible()) w -= GetScrollBar()->GetWidth();
  if (width) *width = w;
  if (height) *height = font ? static_cast<int>(font->GetHeight(" ")) : 0;
}

void RListBox::Paint(int) {
  if (!IsVisible()) return;
  QCanvas* cv = GetCanvas();
  if (!cv) return;
  cv->Select();
  cv->Set2D();
  cv->SetBlendMode(1);
  cv->SetColor(backColor);
  cv->Rectfill(0, 0, GetWidth(), GetHeight());
  cv->SetBlendMode(0);
  cv->Rectangle(0, 0, GetWidth(), GetHeight());
  cv->SetBlendMode(1);
  for (int i = GetFirst(); i < GetFirst() + visibleRows && i < GetCount(); i++)
    PaintItem(i);
  cv->SetBlendMode(0);
}

void RListBox::PaintItem(int index) {
  if (index < 0 || index >= GetCount() || !font) return;
  QCanvas* cv = GetCanvas();
  int w = 0;
  int rh = 0;
  GetItemSize(&w, &rh);
  // The position is relative to the first shown item: with GetFirst() at 3 and rows of 20, item 5
  // starts at 44.
  const int y = rh * (index - GetFirst()) + 4;
  if (GetSelectedItem() == index || (GetListFlags() & MULTIPLE)) {
    // Only selected items get the bar; with several selections each is asked.
    const QRect bar(2, y, w, rh);
    if (GetSelectedItem() == index) {
      cv->SetBlendMode(1);
      cv->RectfillColors(&bar, &selectColor, &selectFade, &selectFade, &selectColor);
    }
  }
  // The local copy keeps the text alive for both Paint calls.
  const qstring text = GetItemText(index);
  const float x = 4.0f + static_cast<float>(cv->GetOriginX());
  const float yBase = static_cast<float>(cv->GetHeight() - cv->GetOriginY()) -
                      static_cast<float>(y) - font->GetHeight(".");
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  font->SetColor(QColor(0, 0, 0, 128));
  font->Paint(text.cstr(), x + 2, yBase - 2);
  font->SetColor(QColor(255, 255, 255, 255));
  font->Paint(text.cstr(), x, yBase);
  glDisable(GL_BLEND);
}
