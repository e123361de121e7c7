#include "naxo/core/qthread.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"
#include "platform/os/osthread.h"
#include "platform/os/ostime.h"

struct QThread::Shared {
  StartFunc func = nullptr;
  void* arg = nullptr;
  std::atomic<bool> stop{false};
  // Set by Create once the handle is stored, so that the function finds its
  // own thread in the table from its first line.
  std::atomic<bool> handleStored{false};
};

namespace {

// Main-thread tables, as the class asks; the busy flag is atomic so that a
// creation from another thread is at least not a data race.
std::array<QThread*, QThread::kMaxThreads> threadTable{};
std::atomic<int> creating{0};

// Windows-style priority numbers to niceness.
int NiceOf(int priority) {
  switch (priority) {
    case 15:
      return -20;
    case 2:
      return -10;
    case 1:
      return -5;
    case -1:
      return 5;
    case -2:
      return 10;
    case -15:
      return 19;
    default:
      return 0;
  }
}

// A termination request ends the whole process with a failure code; only
// async-signal-safe calls are made here.
void OnTerminate(int) {
  _exit(128 + SIGTERM);
}

void InstallTerminateHandler() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  struct sigaction sa = {};
  sa.sa_handler = OnTerminate;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace

// The running thread holds its own reference to the shared state, so the
// QThread may go away before the function returns.
void QThread::Entry(void* p) {
  auto* ref = static_cast<std::shared_ptr<Shared>*>(p);
  std::shared_ptr<Shared> state = *ref;
  delete ref;
  InstallTerminateHandler();
  while (!state->handleStored.load())
    osSleepUs(50);
  state->func(state->arg);
}

QThread::QThread(StartFunc startFunc, void* argument)
    : func(startFunc),
      arg(argument),
      thread(std::make_unique<OsThread>()),
      shared(std::make_shared<Shared>()) {
  shared->func = startFunc;
  shared->arg = argument;
  QThreadAdd(this);
}

QThread::~QThread() {
  QThreadRemove(this);
  Terminate();
}

bool QThread::Create() {
  int expected = 0;
  while (!creating.compare_exchange_weak(expected, 1)) {
    expected = 0;
    QSleep(1);
  }
  if (!thread->IsStarted()) {
    // A new run gets a new state: a stop asked of an earlier run (which may
    // still be finishing on its own) does not carry over.
    auto fresh = std::make_shared<Shared>();
    fresh->func = func;
    fresh->arg = arg;
    shared = std::move(fresh);
  }
  auto* ref = new std::shared_ptr<Shared>(shared);
  std::shared_ptr<Shared> run = shared;
  bool ok = func != nullptr && thread->Start(Entry, ref);
  if (ok) run->handleStored.store(true);
  creating.store(0);
  if (!ok) {
    delete ref;
    qwarn("QThread:Create(); can't sproc()");
  }
  return ok;
}

void QThread::Terminate() {
  if (!thread->IsStarted()) return;
  shared->stop.store(true);
  // A thread that stops itself cannot wait for its own end.
  if (pthread_equal(thread->Handle(), pthread_self())) {
    thread->Detach();
    return;
  }
  if (thread->JoinTimed(kStopWaitMs) != kOsWaitSignalled) {
    qwarn("QThread:Terminate(); thread did not stop within %d ms; left to finish by itself",
          kStopWaitMs);
    thread->Detach();
  }
}

bool QThread::StopRequested() const {
  return shared->stop.load();
}

int QThread::Suspend() {
  qwarn("QThread:Suspend() nyi");
  return -1;
}

int QThread::Resume() {
  qwarn("QThread:Resume() nyi");
  return -1;
}

int QThread::PriorityOfLevel(int level) {
  static constexpr int kPriorities[] = {15, 2, 1, 0, -1, -2, -15};
  if (level < 0 || level > 6) return 0;
  return kPriorities[level];
}

int QThread::SetPriority(int level) {
  const int nice = NiceOf(PriorityOfLevel(level));
  int granted = 0;
  const int result = thread->SetNice(nice, &granted);
  if (result == EACCES || result == EPERM)
    qwarn("QThread:SetPriority(%d); not permitted, the thread runs at nice %d instead of %d", level,
          granted, nice);
  return result == 0 ? 1 : 0;
}

bool QThread::IsRunning() {
  qwarn("QThread:IsRunning() does not work; returns TRUE");
  if (thread->IsStarted()) qerr("QThread:IsRunning() NYI");
  return true;
}

pthread_t QThread::GetHandle() const {
  return thread->Handle();
}

bool QThread::HasHandle() const {
  return thread->IsStarted();
}

bool QThreadAdd(QThread* t) {
  for (auto& slot : threadTable) {
    if (!slot) {
      slot = t;
      return true;
    }
  }
  qwarn("AddThread(); out of thread space.\n");
  return false;
}

bool QThreadRemove(QThread* t) {
  for (auto& slot : threadTable) {
    if (slot == t) {
      slot = nullptr;
      return true;
    }
  }
  qwarn("RemoveThread(); can't find thread %p!\n", static_cast<void*>(t));
  return false;
}

QThread* QThreadFind(pthread_t handle) {
  for (QThread* t : threadTable) {
    if (t && t->HasHandle() && pthread_equal(t->GetHandle(), handle)) return t;
  }
  return nullptr;
}

// Leaving the process from a thread is a failure path: it must not look like
// a clean exit to whoever started the program.
void QThreadExit(QThread* t) {
  delete t;
  std::exit(1);
}

bool QProcessExists(int pid) {
  if (pid == 0) return false;
  qerr("QProcessExists() nyi");
  return true;
}
