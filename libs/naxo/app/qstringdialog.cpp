#include "naxo/app/qstringdialog.h"

#include <cstdio>

#include "naxo/app/qbutton.h"
#include "naxo/app/qedit.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qlabel.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qwidgethelp.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"

namespace {

struct Running {
  QStringDialog* dialog = nullptr;
  int result = -1;
};
Running running;

int FontHeight() {
  QFont* f = QWidgetFont();
  return f ? static_cast<int>(f->GetHeight()) : 14;
}

}  // namespace

QStringDialog::QStringDialog(QWindow* parent, const QRect* r, const char* title,
                             const char* prompt, char* pbuffer, int pbufferSize, int lines)
    : QDialog(parent, r, title, MOVABLE | MODAL), buffer(pbuffer), bufferSize(pbufferSize) {
  const int w = GetWidth();
  const int h = GetHeight();
  const QRect okRect(10, h - 50, 100, 40), cancelRect(w - 110, h - 50, 100, 40);
  ok = std::make_unique<QButton>(this, &okRect, QWidgetText("misc.ok", "OK"));
  ok->SetShortcut(lines == 1 ? 13 : (0x4F | QKEY_ALT));
  cancel = std::make_unique<QButton>(this, &cancelRect, QWidgetText("misc.cancel", "Cancel"));
  cancel->SetShortcut(27);
  const QRect labelRect(10, 38, 0, 0);
  label = std::make_unique<QLabel>(this, &labelRect, prompt);
  const QRect editRect(10, 64, w - 20, FontHeight() * lines + 8);
  edit = std::make_unique<QEdit>(this, &editRect, kEditCapacity,
                                 buffer && bufferSize > 0 ? buffer : "", lines < 2 ? 0 : 0x85);
}

QStringDialog::~QStringDialog() {
  if (running.dialog == this) {
    running.dialog = nullptr;
    if (running.result == -1) running.result = 0;
  }
}

bool QStringDialog::EventProc(QEvent* e) {
  QStringDialog* d = running.dialog;
  if (!d || e->type != QEVENT_CLICK) return false;
  if (e->target == d->ok.get()) {
    if (d->buffer && d->bufferSize > 0)
      snprintf(d->buffer, static_cast<size_t>(d->bufferSize), "%s", d->edit->GetText());
    running.result = 1;
  } else if (e->target == d->cancel.get()) {
    running.result = 0;
  }
  return false;
}

int QStringDialog::Execute() {
  QApp* app = QCurrentApp();
  if (!app) return 0;
  if (running.dialog) {
    qwarn("QStringDialog:Execute(); another string dialog is running");
    return 0;
  }
  running.dialog = this;
  running.result = -1;
  if (!edit->IsMultiLine()) edit->SelectAll();
  if (QWindowManager* wm = QWidgetManager()) wm->SetFocus(edit.get());
  QWidgetModalLoop(EventProc, &running.result);
  // Members are not touched from here: the dialog may be gone.
  running.dialog = nullptr;
  return running.result;
}

int QRunStringDialog(const char* title, const char* prompt, char* buffer, int bufferSize,
                     int lines, const QRect* rect) {
  QApp* app = QCurrentApp();
  if (!app || !app->GetShell()) return 0;
  const QRect fallback(100, 150, 300, FontHeight() * lines + 160);
  QStringDialog dialog(app->GetShell(), rect ? rect : &fallback, title, prompt, buffer,
                       bufferSize, lines);
  if (lines > 1 && app->GetFixedFont()) dialog.GetEdit()->SetFont(app->GetFixedFont());
  return dialog.Execute();
}
