// QTextDialog: the modal message dialog with OK and, unless asked otherwise,
// Cancel. Execute runs the application's events until a button, Enter,
// Escape or a close request decides. It owns its buttons and label.
#pragma once

#include <memory>

#include "naxo/app/qdialog.h"

class QButton;
class QLabel;

class QTextDialog : public QDialog {
 public:
  enum { OK_ONLY = 1 };
  enum { RESULT_OK = 1, RESULT_CANCEL = 2 };

  QTextDialog(QWindow* parent, const QRect* rect, const char* title, const char* text, int flags);
  ~QTextDialog() override;

  // 1 for OK (or Enter), 2 for Cancel or a close request.
  int Execute() override;
  void SetButtonTexts(const char* ok, const char* cancel);
  QButton* GetOKButton() const { return ok.get(); }
  QButton* GetCancelButton() const { return cancel.get(); }

 private:
  static bool EventProc(QEvent* event);

  std::unique_ptr<QButton> ok;
  std::unique_ptr<QButton> cancel;
  std::unique_ptr<QLabel> label;
};

// Shows a text dialog on the shell (rect null: 100, 150, 300 x 140) and
// returns its result.
int QRunTextDialog(const char* title, const char* text, int flags = 0,
                   const QRect* rect = nullptr);
// A native message box with OK; true unless OK was pressed.
bool QMessageBox(const char* caption, const char* text);
