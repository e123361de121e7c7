/*
 * Builds the dialog's widgets, runs them modally and copies the answer out for callers of
 * QFileSelect. Run fills the fields, records the dialog in the shared state running and hands the
 * modal loop a static event procedure, which finds the dialog through that state. Events change
 * dir and file or store a result there. Since the result lives outside the object, Run can still
 * return it after the dialog has been deleted.
 */
#include "naxo/app/qfiledialog.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "naxo/app/qbutton.h"
#include "naxo/app/qedit.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qlabel.h"
#include "naxo/app/qlistbox.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qwidgethelp.h"
#include "naxo/core/qstring.h"
#include "naxo/core/qsystem.h"

namespace {

// The event procedure is static and has only this to find its dialog by, so one dialog runs at a
// time. A result of -1 means no answer yet.
struct Running {
  QFileDialog* dialog = nullptr;
  int result = -1;
};
Running running;

// The error_code overload returns false on failure instead of throwing, so an unreadable entry is
// treated as a file.
bool IsFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// A null buffer or a size of 0 skips that output, which lets QFileDlg ask for the full path alone.
void CopyOut(char* out, int size, const char* text) {
  if (out && size > 0) snprintf(out, static_cast<size_t>(size), "%s", text);
}

}  // namespace

// List and fields have fixed positions while the buttons follow the height: at 510 the last field
// ends at 437 and the buttons start at 460. A height under 487 would make them overlap.
QFileDialog::QFileDialog(QWindow* parent, const QRect* r, const char* title)
    : QDialog(parent, r, title, MOVABLE | MODAL) {
  const int w = GetWidth();
  const int h = GetHeight();
  const QRect lr(12, 35, 376, 320);
  list = std::make_unique<QListBox>(this, &lr);
  const QRect openRect(10, h - 50, 100, 40), parentRect(w / 2 - 50, h - 50, 100, 40),
      cancelRect(w - 110, h - 50, 100, 40);
  open = std::make_unique<QButton>(this, &openRect, "Open");
  parentButton = std::make_unique<QButton>(this, &parentRect, "Parent");
  cancel = std::make_unique<QButton>(this, &cancelRect, "Cancel");
  const auto makeRow = [this](int y, const char* caption, std::unique_ptr<QLabel>* label,
                              std::unique_ptr<QEdit>* field) {
    const QRect labelRect(12, y + 2, 286, 20), fieldRect(105, y, 286, 20);
    *label = std::make_unique<QLabel>(this, &labelRect, caption);
    *field = std::make_unique<QEdit>(this, &fieldRect, kFieldSize, "", 0);
  };
  makeRow(365, "Directory", &dirLabel, &dirField);
  makeRow(391, "Filter", &filterLabel, &filterField);
  makeRow(417, "File", &fileLabel, &fileField);
}

// A dialog deleted during Run turns an unanswered run into Cancel; a result already stored is
// kept. Later events then find no dialog and are passed over.
QFileDialog::~QFileDialog() {
  if (running.dialog == this) {
    running.dialog = nullptr;
    if (running.result == -1) running.result = RESULT_CANCEL;
  }
}

void QFileDialog::SetDir(const char* path) {
  if (!path || !*path || !strcmp(path, ".")) {
    qstring here;
    QGetCurrentDir(&here);
    dir = here.cstr();
  } else {
    dir = path;
  }
}

// Overwrites the three fields from the members, so typed text not yet taken into dir or file is
// lost. The argument only picks what the list shows.
void QFileDialog::Refresh(const char* folder) {
  list->ListDirectory(folder);
  dirField->SetText(dir.c_str());
  fileField->SetText(file.c_str());
  filterField->SetText(filter.c_str());
}

// With dir "/tmp" and entry "a", "/tmp/a" is tested: a folder is entered and listed, anything else
// only fills the file field. The Parent button comes through here with "..".
void QFileDialog::OpenEntry(const std::string& entry) {
  const std::string joined = dir + "/" + entry;
  if (IsFolder(joined)) {
    char next[4096];
    QJoinPath(dir.c_str(), entry.c_str(), next);
    dir = next;
    const std::string copy = dir;
    Refresh(copy.c_str());
  } else {
    fileField->SetText(entry.c_str());
  }
}

bool QFileDialog::EventProc(QEvent* e) {
  QFileDialog* d = running.dialog;
  if (!d) return false;
  if (e->type == QEVENT_CLOSE) {
    running.result = RESULT_CANCEL;
    return true;
  }
  // The name is read from the file field, not from the selected row, so it relies on an earlier
  // click having put the entry there through OpenEntry.
  if (e->type == QEVENT_DOUBLE_CLICK && e->target == d->list.get()) {
    const int i = d->list->GetSelectedItem();
    if (i >= 0 && !IsFolder(d->dir + "/" + d->list->GetItemText(i).cstr())) {
      d->file = d->fileField->GetText();
      running.result = RESULT_OK;
      return true;
    }
    return false;
  }
  if (e->type != QEVENT_CLICK) return false;
  if (e->target == d->list.get()) {
    const int i = d->list->GetSelectedItem();
    if (i < 0) return false;
    d->OpenEntry(d->list->GetItemText(i).cstr());
    return true;
  }
  if (e->target == d->parentButton.get()) {
    d->OpenEntry("..");
    return true;
  }
  if (e->target == d->open.get() || e->target == d->fileField.get()) {
    d->file = d->fileField->GetText();
    running.result = RESULT_OK;
    return true;
  }
  if (e->target == d->dirField.get()) {
    d->dir = d->dirField->GetText();
    const std::string copy = d->dir;
    d->Refresh(copy.c_str());
    if (QWindowManager* wm = QWidgetManager()) wm->SetFocus(d->fileField.get());
    return true;
  }
  if (e->target == d->cancel.get()) running.result = RESULT_CANCEL;
  return false;
}

bool QFileDialog::ProcessEvent(QEvent* e) {
  return QDialog::ProcessEvent(e);
}

int QFileDialog::Run() {
  QApp* app = QCurrentApp();
  // A second run is refused, because taking over the shared state would cut the first dialog off
  // from its events.
  if (!app || running.dialog) return RESULT_CANCEL;
  const std::string copy = dir;
  Refresh(copy.c_str());
  running.dialog = this;
  running.result = -1;
  if (QWindowManager* wm = QWidgetManager()) wm->SetFocus(fileField.get());
  QWidgetModalLoop(EventProc, &running.result);
  // Members are not touched from here: the dialog may be gone.
  running.dialog = nullptr;
  return running.result;
}

bool QFileSelect(const char* title, const char* dir, const char* file, char* outPath,
                 int outPathSize, char* outDir, int outDirSize, char* outFile, int outFileSize,
                 char* outFilter, int outFilterSize, int x, int y) {
  QApp* app = QCurrentApp();
  if (!app || !app->GetShell()) return false;
  const QRect r(x, y, 400, 510);
  QFileDialog dialog(app->GetShell(), &r, title);
  dialog.SetDir(dir);
  dialog.SetFile(file);
  if (dialog.Run() != QFileDialog::RESULT_OK) return false;
  CopyOut(outDir, outDirSize, dialog.GetDir());
  CopyOut(outFile, outFileSize, dialog.GetFile());
  CopyOut(outFilter, outFilterSize, dialog.GetFilter());
  if (outPath && outPathSize > 0)
    snprintf(outPath, static_cast<size_t>(outPathSize), "%s/%s", dialog.GetDir(),
             dialog.GetFile());
  return true;
}
