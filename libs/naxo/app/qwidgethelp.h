// What every widget asks of the current application: its window manager and
// its default font. Both are null without an application.
#pragma once

#include "naxo/app/qapp.h"
#include "naxo/app/qwindowmanager.h"

inline QWindowManager* QWidgetManager() {
  QApp* app = QCurrentApp();
  return app ? app->GetWindowManager() : nullptr;
}

inline QFont* QWidgetFont() {
  QApp* app = QCurrentApp();
  return app ? app->GetUIFont() : nullptr;
}

// The locale text for key, or def without a language table.
const char* QWidgetText(const char* key, const char* def);

// Sends a widget event of the type with the window as its target.
void QWidgetSend(QWindow* target, int type, int code = 0);

// Runs the application's events, with proc offered every event that no
// window takes (null: the procedure stays), until *result is no longer -1 (a watched value the caller's
// procedure or a destructor sets); then the previous procedure comes back.
void QWidgetModalLoop(QApp::EventProc proc, const int* result);
