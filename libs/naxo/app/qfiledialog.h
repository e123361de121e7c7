// QFileDialog: the file dialog built from the widget set (a list of the
// folder's entries, Open, Parent and Cancel, and fields for the folder, the
// filter and the file) with a modal loop of its own. It owns its widgets.
#pragma once

#include <memory>
#include <string>

#include "naxo/app/qdialog.h"

class QButton;
class QEdit;
class QLabel;
class QListBox;

class QFileDialog : public QDialog {
 public:
  enum { RESULT_OK = 0, RESULT_CANCEL = 1 };
  static constexpr int kFieldSize = 256;

  QFileDialog(QWindow* parent, const QRect* rect, const char* title);
  ~QFileDialog() override;

  bool ProcessEvent(QEvent* event) override;
  void Paint(int) override {}
  // 0 for OK, 1 for Cancel (also for a dialog deleted while it ran).
  virtual int Run();

  // "." or an empty text mean the current folder.
  void SetDir(const char* path);
  void SetFile(const char* fileName) { file = fileName ? fileName : ""; }
  void SetFilter(const char* f) { filter = f ? f : ""; }
  const char* GetDir() const { return dir.c_str(); }
  const char* GetFile() const { return file.c_str(); }
  const char* GetFilter() const { return filter.c_str(); }
  void Refresh(const char* folder);

  QListBox* GetList() const { return list.get(); }
  QEdit* GetFileField() const { return fileField.get(); }
  QEdit* GetDirField() const { return dirField.get(); }
  QButton* GetOpenButton() const { return open.get(); }
  QButton* GetParentButton() const { return parentButton.get(); }
  QButton* GetCancelButton() const { return cancel.get(); }

 private:
  static bool EventProc(QEvent* event);
  void OpenEntry(const std::string& entry);

  std::unique_ptr<QButton> open;
  std::unique_ptr<QButton> cancel;
  std::unique_ptr<QButton> parentButton;
  std::unique_ptr<QListBox> list;
  std::string dir;
  std::string file;
  std::string filter = "*";
  std::unique_ptr<QLabel> dirLabel;
  std::unique_ptr<QLabel> filterLabel;
  std::unique_ptr<QLabel> fileLabel;
  std::unique_ptr<QEdit> dirField;
  std::unique_ptr<QEdit> fileField;
  std::unique_ptr<QEdit> filterField;
};

// Runs a 400 x 510 file dialog at (x, y) on the shell. On OK the outputs
// given (each with its size) receive "folder/file", the folder, the file and
// the filter, bounded and terminated; true on OK.
bool QFileSelect(const char* title, const char* dir, const char* file, char* outPath,
                 int outPathSize, char* outDir, int outDirSize, char* outFile, int outFileSize,
                 char* outFilter, int outFilterSize, int x = 100, int y = 150);
