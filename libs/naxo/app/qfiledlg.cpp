/*
 * Chooses a file in three steps: read the last folder, file and filter from the settings, ask the
 * system dialog or else the widget dialog, then hand out the path and store its folder and file
 * name. Both dialogs end in the same chosen string and result code, so the code after them does
 * not care which one ran.
 */
#include "naxo/app/qfiledlg.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "naxo/app/qapp.h"
#include "naxo/app/qfiledialog.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"

namespace {

constexpr int kKeyText = 1024;

bool FullScreen() {
  QApp* app = QCurrentApp();
  if (!app) return false;
  if (app->GetOptions() & QApp::OPT_PREF_FULL_SCREEN) return true;
  QShell* shell = app->GetShell();
  return shell && (shell->GetFlags() & QWindow::FULL_SCREEN);
}

}  // namespace

// Leaving out the first letter matches "Export" and "export", "Save" and "save" alike. A null
// title means open.
bool QFileDlgIsSave(const char* title) {
  return title && (strstr(title, "xport") || strstr(title, "ave"));
}

// For "*.txt" the text after "*." gives "txt files (*.txt)", and upper-casing up to three
// characters makes it "TXT files (*.txt)". The cast to unsigned char is needed because toupper is
// undefined for negative values.
std::vector<OsFileFilter> QFileDlgFilters(const char* stored) {
  if (stored && !strncmp(stored, "*.", 2)) {
    char name[kKeyText + 32];
    snprintf(name, sizeof name, "%s files (%s)", stored + 2, stored);
    for (int i = 0; i < 3 && name[i]; i++)
      name[i] = static_cast<char>(toupper(static_cast<unsigned char>(name[i])));
    return {{name, stored}, {"All files (*.*)", "*"}};
  }
  return {{"All Files (*.*)", "*"}};
}

bool QFileDlg(const char* title, QInfo* settings, const char* name, char* outPath, int outSize) {
  if (!name) name = "";
  char key[256];
  char dir[kKeyText] = "";
  char file[kKeyText] = "";
  char filter[kKeyText] = "";
  if (settings) {
    snprintf(key, sizeof key, "qfiledlg.%s.x", name);
    (void)settings->GetInt(key, 0);
    snprintf(key, sizeof key, "qfiledlg.%s.y", name);
    (void)settings->GetInt(key, 0);
    snprintf(key, sizeof key, "qfiledlg.%s.dir", name);
    settings->GetString(key, dir, "");
    snprintf(key, sizeof key, "qfiledlg.%s.file", name);
    settings->GetString(key, file, "");
    snprintf(key, sizeof key, "qfiledlg.%s.filter", name);
    settings->GetString(key, filter, "");
  }
  OsFileChooserRequest request;
  request.title = title ? title : "";
  request.save = QFileDlgIsSave(title);
  request.folder = dir;
  request.file = file;
  request.filters = QFileDlgFilters(filter);

  std::string chosen;
  // Starting from "missing" sends a full-screen window straight to the widget dialog below,
  // without asking the system. A cancelled system dialog does not fall through to it.
  OsFileChooserResult result = kOsFileChooserMissing;
  if (!FullScreen()) result = osChooseFile(request, &chosen);
  if (result == kOsFileChooserMissing) {
    char full[kKeyText];
    if (QFileSelect(title, dir[0] ? dir : ".", file, full, sizeof full, nullptr, 0, nullptr, 0,
                    nullptr, 0, 100, 150)) {
      chosen = full;
      result = kOsFileChosen;
    } else {
      result = kOsFileCancelled;
    }
  }
  if (result != kOsFileChosen) return false;
  qdbg("You chose: '%s'\n", chosen.c_str());
  // Without an out buffer the choice still counts as true, but the settings stay as they were.
  if (!outPath || outSize <= 0) return true;
  snprintf(outPath, static_cast<size_t>(outSize), "%s", chosen.c_str());
  if (!settings) return true;
  // The chosen folder is remembered for next time; the process stays where it is.
  const size_t slash = chosen.find_last_of('/');
  // "/home/a.txt" splits into "/home" and "a.txt". For "/a.txt" the slash is at 0, so one
  // character is kept and the folder is "/" rather than empty. A name without a slash gets ".".
  const std::string folder = slash == std::string::npos ? "." : chosen.substr(0, slash ? slash : 1);
  const std::string base = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
  snprintf(key, sizeof key, "qfiledlg.%s.dir", name);
  settings->SetString(key, folder.c_str());
  snprintf(key, sizeof key, "qfiledlg.%s.file", name);
  settings->SetString(key, base.c_str());
  // A failed write only warns: the user did choose a file, so the result stays true.
  if (!settings->Write()) qwarn("QFileDlg: can't save settings for '%s'", name);
  return true;
}
