// QFileDlg: lets the user choose a file through the system's Open or Save
// dialog and remembers the folder and file of each named use in the
// settings under "qfiledlg.<name>.". Where the system dialog is missing, or
// the window is full screen, the widget file dialog inside the window is
// used. The working folder of the process never changes.
#pragma once

#include <string>
#include <vector>

#include "platform/os/osfilechooser.h"

class QInfo;

// True when a file was chosen. With an out path (outSize bytes) the full
// path is copied there and the settings are updated and written.
bool QFileDlg(const char* title, QInfo* settings, const char* name, char* outPath, int outSize);

// Titles with "xport" or "ave" in them save; the rest open.
bool QFileDlgIsSave(const char* title);
// The filter list for a stored filter: "*.ext" gives the extension's entry
// and "All files"; anything else only "All Files".
std::vector<OsFileFilter> QFileDlgFilters(const char* stored);
