// QState: a named state of the application's state machine, with callbacks
// for its events, its start, entering and leaving it. A state registers with
// the application's state manager when there is one (the names are unique
// there) and leaves it when destroyed; QApp::Run and QApp::RunPending start
// the state they are given. The program owns its states; the name is not
// copied.
#pragma once

#include "naxo/core/qobject.h"

struct QEvent;
class QStateManager;

class QState : public QObject {
 public:
  using EventProc = bool (*)(QEvent* event);
  using StartProc = void (*)(QState* state);
  using EnterProc = void (*)();
  using LeaveProc = void (*)(QStateManager* manager);

  QState(const char* stateName, EventProc event, StartProc start, EnterProc enter = nullptr,
         LeaveProc leave = nullptr);
  ~QState() override;
  QState(const QState&) = delete;
  QState& operator=(const QState&) = delete;

  const char* GetClassName() const override { return "QState"; }

  const char* GetStateName() const { return name; }
  EventProc GetEventProc() const { return eventProc; }
  StartProc GetStartProc() const { return startProc; }
  EnterProc GetEnterProc() const { return enterProc; }
  LeaveProc GetLeaveProc() const { return leaveProc; }
  // The manager it registered with, or null.
  QStateManager* GetManager() const { return manager; }

  // Runs the start callback, when there is one.
  void Start() {
    if (startProc) startProc(this);
  }

 private:
  EventProc eventProc;
  StartProc startProc;
  EnterProc enterProc;
  LeaveProc leaveProc;
  const char* name;
  QStateManager* manager = nullptr;
};
