// QProgressDialog: a modal dialog with a message, a progress bar and a
// Cancel button, polled by a long-running caller. It owns its widgets.
#pragma once

#include <memory>

#include "naxo/app/qdialog.h"

class QButton;
class QLabel;
class QProgress;

class QProgressDialog : public QDialog {
 public:
  enum { NO_CANCEL = 1, CANCELLED = 2 };

  QProgressDialog(QWindow* parent, const QRect* rect, const char* title, const char* message,
                  int flags = 0);
  ~QProgressDialog() override;

  bool Create() override;
  bool ProcessEvent(QEvent* event) override;
  // Handles the waiting events; false once the user cancelled.
  bool Poll();
  void SetProgress(int current, int total);
  void SetProgressText(const char* text);
  bool IsCancelled() const { return (progressFlags & CANCELLED) != 0; }
  QProgress* GetBar() const { return bar.get(); }
  QButton* GetCancelButton() const { return cancel.get(); }

 private:
  int progressFlags;
  std::unique_ptr<QButton> cancel;
  std::unique_ptr<QLabel> label;
  std::unique_ptr<QProgress> bar;
};
