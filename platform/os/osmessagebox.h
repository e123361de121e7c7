// A modal message box for errors the user must see. It shows through SDL
// when a display exists; without one (or with TOVIK_NO_MESSAGEBOX set in the
// environment, for unattended runs) the title and text go to standard error.
#pragma once

enum OsMessageBoxKind : int {
  kOsMessageBoxInfo = 0,
  kOsMessageBoxWarning = 1,
  kOsMessageBoxError = 2,
};

// True when a box was shown, false when the text went to standard error.
bool osMessageBox(const char* title, const char* text, OsMessageBoxKind kind = kOsMessageBoxInfo);
