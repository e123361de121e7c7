#include "naxo/app/qstate.h"

#include "naxo/app/qapp.h"
#include "naxo/app/qstatemanager.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"

QState::QState(const char* stateName, EventProc event, StartProc start, EnterProc enter,
               LeaveProc leave)
    : eventProc(event), startProc(start), enterProc(enter), leaveProc(leave), name(stateName) {
  QApp* app = QCurrentApp();
  QStateManager* sm = app ? app->GetStateManager() : nullptr;
  if (!sm) return;
  if (sm->FindState(name)) {
    qerr("Multiply defined state named '%s'\n", name ? name : "");
    // The program's states are broken: end, and say so in the exit code.
    QExit(1);
  }
  if (sm->Add(this)) manager = sm;
}

QState::~QState() {
  if (manager) manager->Remove(this);
}
