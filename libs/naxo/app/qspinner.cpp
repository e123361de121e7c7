#include "naxo/app/qspinner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "naxo/app/qbutton.h"
#include "naxo/app/qedit.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qwidgethelp.h"

namespace {

int Decimals(float step) {
  for (int d = 0; d < 6; d++) {
    const double scaled = static_cast<double>(step) * std::pow(10.0, d);
    if (std::fabs(scaled - std::round(scaled)) < 1e-4) return d;
  }
  return 6;
}

}  // namespace

QSpinner::QSpinner(QWindow* parent, const QRect* r)
    : QWindow(parent, r ? r->x : 0, r ? r->y : 0, r ? r->width : 0, r ? r->height : 0) {
  Create();
  const int w = GetWidth();
  const QRect er(0, 0, w - 17, GetHeight());
  edit = std::make_unique<QEdit>(this, &er, 80, nullptr, 0xF00);
  const int half = edit->GetHeight() / 2;
  const QRect ur(w - 17, 0, 17, half), dr(w - 17, half, 17, half);
  up = std::make_unique<QButton>(this, &ur, "$UP");
  down = std::make_unique<QButton>(this, &dr, "$DOWN");
  for (QWindow* part : {static_cast<QWindow*>(edit.get()), static_cast<QWindow*>(up.get()),
                        static_cast<QWindow*>(down.get())})
    part->SetCompoundOwner(this);
  up->RemoveFromTabOrder();
  down->RemoveFromTabOrder();
  Rebuild();
}

QSpinner::~QSpinner() = default;

void QSpinner::Hide() {
  QWindow::Hide();
  edit->Hide();
  up->Hide();
  down->Hide();
}

void QSpinner::Show() {
  QWindow::Show();
  edit->Show();
  up->Show();
  down->Show();
}

void QSpinner::Paint(int) {
  if (!IsVisible()) return;
  up->Paint(0);
  down->Paint(0);
  edit->Paint(0);
}

void QSpinner::SetPartCount(int n) {
  partCount = n < 1 ? 1 : (n > kParts ? kParts : n);
  Rebuild();
}

float QSpinner::GetValue(int part) const {
  return part >= 0 && part < kParts ? parts[part].value : 0.0f;
}

void QSpinner::SetValue(int part, float v) {
  if (part < 0 || part >= kParts || v < minimum || v >= parts[part].maximum) return;
  parts[part].value = v;
  Normalize(part);
  Rebuild();
}

void QSpinner::SetMax(int part, float v) {
  if (part < 0 || part >= kParts) return;
  parts[part].maximum = v;
  Normalize(part);
  Rebuild();
}

void QSpinner::SetStep(int part, float v) {
  if (part >= 0 && part < kParts) parts[part].step = v;
}

void QSpinner::Increment(int part, float n) {
  if (part < 0 || part >= kParts) return;
  parts[part].value += std::fabs(n) * parts[part].step;
  Normalize(-1);
  Rebuild();
}

void QSpinner::Decrement(int part, float n) {
  if (part < 0 || part >= kParts) return;
  parts[part].value -= std::fabs(n) * parts[part].step;
  Normalize(-1);
  Rebuild();
}

void QSpinner::Normalize(int part) {
  if (part < 0) {
    // From the lowest part up, so that a carry runs on.
    for (int i = 0; i < partCount; i++)
      Normalize(i);
    return;
  }
  if (part >= kParts) return;
  Part& p = parts[part];
  if (p.value < minimum) {
    p.value = p.maximum - p.step;
    parts[part + 1].value -= parts[part + 1].step;
  } else if (p.value >= p.maximum) {
    p.value = minimum;
    parts[part + 1].value += parts[part + 1].step;
  }
}

std::string QSpinner::Format(int part, float v) const {
  char buffer[64];
  snprintf(buffer, sizeof buffer, "%.*f", Decimals(parts[part].step), static_cast<double>(v));
  return buffer;
}

std::string QSpinner::BuildText() const {
  std::string out;
  for (int i = partCount - 1; i >= 0; i--) {
    std::string value = Format(i, parts[i].value);
    if (spinFlags & PAD_ZEROS) {
      const std::string widest = Format(i, parts[i].maximum - 1.0f);
      if (widest.size() > value.size()) value.insert(0, widest.size() - value.size(), '0');
    }
    out += value;
    if (i) out += ':';
  }
  return out;
}

void QSpinner::Rebuild() {
  if (!edit) return;
  const int at = edit->GetCursorOffset();
  const std::string text = BuildText();
  edit->SetText(text.c_str());
  edit->Goto(at <= static_cast<int>(text.size()) ? at : static_cast<int>(text.size()));
}

void QSpinner::Parse() {
  const char* text = edit->GetText();
  for (int i = partCount - 1; i >= 0; i--) {
    const char* colon = strchr(text, ':');
    const std::string field(text, colon ? static_cast<size_t>(colon - text) : strlen(text));
    text = colon ? colon + 1 : text + strlen(text);
    char* end = nullptr;
    const float v = strtof(field.c_str(), &end);
    if (end != field.c_str() && v >= minimum && v < parts[i].maximum) parts[i].value = v;
    Normalize(i);
  }
  Rebuild();
}

int QSpinner::GetCursorPart() const {
  const char* text = edit->GetText();
  const int column = edit->GetCursorColumn();
  int part = 0;
  for (int i = static_cast<int>(strlen(text)) - 1; i >= column && i >= 0; i--)
    if (text[i] == ':') part++;
  return part;
}

void QSpinner::SetCursorPart(int part) {
  if (part < 0 || part >= partCount) return;
  const int length = static_cast<int>(strlen(edit->GetText()));
  for (int guard = 0; guard <= length && GetCursorPart() != part; guard++) {
    const int column = edit->GetCursorColumn();
    edit->Goto(GetCursorPart() > part ? std::min(length, column + 1) : std::max(0, column - 1));
  }
}

bool QSpinner::ProcessEvent(QEvent* e) {
  const bool click = e->type == QEVENT_CLICK || e->type == QEVENT_DOUBLE_CLICK;
  const float steps = e->type == QEVENT_DOUBLE_CLICK ? 2.0f : 1.0f;
  if (click && e->target == down.get()) {
    Decrement(GetCursorPart(), steps);
  } else if (click && e->target == up.get()) {
    Increment(GetCursorPart(), steps);
  } else if (e->type == QEVENT_KEY_RELEASE && e->target == edit.get()) {
    Parse();
    if ((e->code & 0xFFFF) == 13)
      if (QWindowManager* wm = QWidgetManager()) wm->FocusNext();
  } else {
    return false;
  }
  e->type = QEVENT_CLICK;
  e->target = this;
  return QWindow::ProcessEvent(e);
}
