/*
 * Builds a titled box as a child window and paints it on the window's canvas. A null rectangle
 * becomes an empty one, and a group made while no application exists has no font, so Paint leaves
 * its title out until SetFont supplies one.
 */
#include "naxo/app/qgroup.h"

#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qwindowmanager.h"

namespace {

QRect RectOrEmpty(const QRect* r) {
  return r ? *r : QRect();
}

QFont* DefaultFont() {
  QApp* app = QCurrentApp();
  return app ? app->GetUIFont() : nullptr;
}

}  // namespace

QGroup::QGroup(QWindow* parent, const QRect* r, const char* text)
    : QWindow(parent, RectOrEmpty(r).x, RectOrEmpty(r).y, RectOrEmpty(r).width,
              RectOrEmpty(r).height),
      font(DefaultFont()) {
  SetTitle(text);
  Create();
}

QGroup::QGroup(QWindow* parent, const QRect* r, const qstring& text)
    : QGroup(parent, r, text.cstr()) {}

void QGroup::SetTitle(const char* text) {
  title = text ? text : "";
}

void QGroup::Paint(int) {
  if (!IsVisible()) return;
  QCanvas* cv = GetCanvas();
  if (!cv) return;
  const bool titled = !title.IsEmpty() && font;
  // Half the ascent lowers the top frame line to run behind the middle of the title.
  const int h = titled ? static_cast<int>(font->GetAscent() / 2.0f) : 0;
  cv->Outline(0, h, GetWidth(), GetHeight() - h);
  if (!transparent) {
    cv->SetColor(QCanvas::PX_FACE);
    cv->Rectfill(0, 0, GetWidth(), GetHeight());
  }
  if (!titled) return;
  // The strip clears the frame line behind the text: from 6 to 14 plus the text width, four pixels
  // beyond the text on either side.
  const QRect behind(6, 0, static_cast<int>(font->GetTextWidth(title.cstr())) + 8,
                     static_cast<int>(font->GetHeight()));
  QApp* app = QCurrentApp();
  if (app && app->GetWindowManager()) app->GetWindowManager()->PaintBackground(this, &behind);
  cv->SetFont(font);
  cv->SetColor(titleColour);
  cv->Text(title.cstr(), 10, 0);
}
