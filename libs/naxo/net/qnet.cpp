#include "naxo/net/qnet.h"

#include <enet/enet.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "naxo/core/qtimer.h"
#include "naxo/net/qnaddress.h"
#include "platform/os/ossocket.h"

QNAddress* qnLocalAddress = nullptr;
QTimer* qnClock = nullptr;

namespace {
bool started = false;

QDBG_PRINTF(3, 0) void FormatV(char* out, size_t size, const char* fmt, va_list args) {
  if (vsnprintf(out, size, fmt, args) < 0) out[0] = 0;
}
}  // namespace

bool qnIsStarted() {
  return started;
}

bool qnInit() {
  if (started) return false;
  started = true;

  qnLocalAddress = new QNAddress();
  // The host name often resolves to a loopback alias here (127.0.1.1), so
  // the address comes from the interfaces; the name is kept for display.
  char hostName[256];
  if (osGetHostName(hostName, sizeof hostName)) qnLocalAddress->SetName(hostName);
  qnLocalAddress->Set(AF_INET, ntohl(osLocalIPv4()), 0);

  qnClock = new QTimer();
  qnClock->Restart();

  // ENet's own allocator and no-memory handler: no hooks of ours.
  const ENetCallbacks callbacks{};
  if (enet_initialize_with_callbacks(ENET_VERSION_CREATE(1, 3, 0), &callbacks) != 0)
    qerr("qnInit: can't initialize enet");
  return true;
}

void qnExit() {
  if (!started) return;
  delete qnClock;
  qnClock = nullptr;
  delete qnLocalAddress;
  qnLocalAddress = nullptr;
  started = false;
  enet_deinitialize();
}

void qnShutdown() {
  qnExit();
}

void qnWarn(const char* fmt, ...) {
  // Read first: formatting must not disturb the code being reported.
  const int error = osSocketLastError();
  char text[1024];
  va_list args;
  va_start(args, fmt);
  FormatV(text, sizeof text, fmt, args);
  va_end(args);
  if (error == EAGAIN || error == EWOULDBLOCK || error == EHOSTUNREACH) return;
  qwarn("[QN] %s (%d)", text, error);
}

int qnGetTime() {
  return qnClock ? qnClock->GetMilliSeconds() : 0;
}
