// PBatchDialog: the progress dialog of one tool run, at (100, 100), 400 x 150. While it lives the
// editor's ProgressCallback drives it (bar, text, Cancel); without a window it is nothing.
#pragma once

#include <memory>

#include "apps/pelvo/peditor.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qprogressdialog.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qrect.h"

class PBatchDialog {
 public:
  PBatchDialog(const char* title, const char* text, bool cancel = true) {
    QShell* shell = QCurrentApp() ? QCurrentApp()->GetShell() : nullptr;
    if (!shell) return;
    const QRect r(100, 100, 400, 150);
    dialog = std::make_unique<QProgressDialog>(shell, &r, title, text,
                                               cancel ? 0 : QProgressDialog::NO_CANCEL);
    dialog->Create();
    previous = Editor().progress;
    Editor().progress = dialog.get();
  }
  ~PBatchDialog() {
    if (dialog) Editor().progress = previous;
  }
  PBatchDialog(const PBatchDialog&) = delete;
  PBatchDialog& operator=(const PBatchDialog&) = delete;

 private:
  std::unique_ptr<QProgressDialog> dialog;
  QProgressDialog* previous = nullptr;
};
