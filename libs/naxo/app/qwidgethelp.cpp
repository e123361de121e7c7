/*
 * Gives widgets their translated texts, a way to send events and the nested loop behind modal
 * dialogs, all through the current application.
 */
#include "naxo/app/qwidgethelp.h"

#include "naxo/app/qevent.h"
#include "naxo/app/qwindow.h"
#include "naxo/core/qlanguage.h"
#include "naxo/core/qsystem.h"

const char* QWidgetText(const char* key, const char* def) {
  QApp* app = QCurrentApp();
  QLanguage* language = app ? app->GetLanguage() : nullptr;
  return language ? language->GetStr(key, def) : def;
}

void QWidgetSend(QWindow* target, int type, int code) {
  QEvent e;
  e.type = type;
  e.target = target;
  e.code = code;
  // Without a manager the event goes straight to the queue; with neither, it is dropped.
  if (QWindowManager* wm = QWidgetManager())
    wm->PushEvent(&e);
  else if (QEventQueueExists())
    QEventPush(&e);
}

void QWidgetModalLoop(QApp::EventProc proc, const int* result) {
  QApp* app = QCurrentApp();
  if (!app) return;
  const QApp::EventProc previous = app->GetEventProc();
  if (proc) app->SetEventProc(proc);
  // The caller must set *result to -1 beforehand, or no event is processed at all.
  while (*result == -1) {
    // Nothing waiting: let the processor rest instead of spinning.
    if (app->ProcessEvent() == 2) QSleepMicro(1000);
  }
  // Putting the old procedure back lets modal loops nest.
  app->SetEventProc(previous);
}
