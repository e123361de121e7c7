/*
 * Shows a picture or text, sized to its content, and sends a click event when pressed. The
 * constructor chooses the content and sets the size. Paint takes the first thing it finds of
 * texture, bitmap and text, so text set on a label that has a bitmap is stored but not drawn.
 */
#include "naxo/app/qlabel.h"

#include "naxo/app/qbitmap.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qimage.h"
#include "naxo/app/qwidgethelp.h"

QLabel::QLabel(QWindow* parent, const QRect* r, const char* ptext, int labelFlags)
    : QWindow(parent, r ? r->x : 0, r ? r->y : 0, r ? r->width : 0, r ? r->height : 0),
      font(QWidgetFont()) {
  if ((labelFlags & FLAG_IMAGE) && ptext) {
    image = std::make_unique<QImage>(ptext);
    if (image->IsRead() && image->GetBuffer()) {
      // The bitmap pointer never owns: it refers to image or blank, or to what SetBitMap was
      // given, which must outlive its use here.
      bitmap = image.get();
    } else {
      blank = std::make_unique<QBitMap>(32, 10, 10);
      bitmap = blank.get();
    }
    Size(bitmap->GetWidth(), bitmap->GetHeight());
  } else if (ptext) {
    text = ptext;
    hasText = true;
    // Two lines for "a\nb": the last line has no newline of its own.
    int lines = 1;
    for (const char* p = ptext; *p; p++)
      if (*p == '\n') lines++;
    if (font)
      Size(static_cast<int>(font->GetTextWidth(ptext)),
           static_cast<int>(font->GetHeight() * static_cast<float>(lines)));
  }
  Create();
  SetEventMask(1);
}

QLabel::~QLabel() = default;

void QLabel::FitText() {
  if (hasText && font)
    Size(static_cast<int>(font->GetTextWidth(text.cstr())), static_cast<int>(font->GetHeight()));
}

void QLabel::SetText(const char* ptext) {
  // Null removes the text but keeps the size; an empty string still counts as text.
  if (!ptext) {
    hasText = false;
    text = "";
    Invalidate();
    return;
  }
  text = ptext;
  hasText = true;
  FitText();
  Invalidate();
}

void QLabel::SetFont(QFont* f) {
  font = f;
  FitText();
}

void QLabel::Paint(int) {
  if (!IsVisible()) return;
  QCanvas* cv = GetCanvas();
  if (!cv) return;
  if (GetTexture()) {
    PaintTexture();
    return;
  }
  if (bitmap) {
    cv->SetBlendMode(1);
    cv->Blit(bitmap, 0, 0);
    return;
  }
  if (!hasText || !font) return;
  cv->SetColor(textColour);
  cv->SetFont(font);
  const QRect box(0, 0, GetWidth(), GetHeight());
  cv->TextML(text.cstr(), &box, 0);
  // Bold is the same text drawn again one pixel to the left.
  if (labelStyle & STYLE_BOLD) {
    const QRect left(-1, 0, GetWidth(), GetHeight());
    cv->TextML(text.cstr(), &left, 0);
  }
}

bool QLabel::ButtonPress(int, int, int) {
  QWidgetSend(this, QEVENT_CLICK);
  return true;
}
