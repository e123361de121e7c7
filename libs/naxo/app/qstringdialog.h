// QStringDialog: the modal text input dialog. OK copies the edited text into
// the caller's buffer (bounded by its size); Cancel leaves it. With several
// lines Alt+O is OK, so that Enter types newlines. It owns its widgets.
#pragma once

#include <memory>

#include "naxo/app/qdialog.h"

class QButton;
class QEdit;
class QLabel;

class QStringDialog : public QDialog {
 public:
  static constexpr int kEditCapacity = 100000;

  QStringDialog(QWindow* parent, const QRect* rect, const char* title, const char* prompt,
                char* buffer, int bufferSize, int lines = 1);
  ~QStringDialog() override;

  // 1 for OK, 0 for Cancel (and for a dialog deleted while it ran).
  int Execute() override;
  QEdit* GetEdit() const { return edit.get(); }
  QButton* GetOKButton() const { return ok.get(); }
  QButton* GetCancelButton() const { return cancel.get(); }

 private:
  static bool EventProc(QEvent* event);

  std::unique_ptr<QButton> ok;
  std::unique_ptr<QButton> cancel;
  char* buffer;
  int bufferSize;
  std::unique_ptr<QLabel> label;
  std::unique_ptr<QEdit> edit;
};

// Asks for a text on the shell (rect null: 100, 150, 300 x font height x
// lines + 160); the buffer holds bufferSize bytes.
int QRunStringDialog(const char* title, const char* prompt, char* buffer, int bufferSize,
                     int lines = 1, const QRect* rect = nullptr);
