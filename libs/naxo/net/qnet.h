// Start-up and shut-down of the network layer, its warning line and its
// process-wide objects: the local machine's address and the network clock.
// qnInit runs once per process (sockets start it on demand); qnExit, also
// called qnShutdown, ends it on the way out of the program.
#pragma once

#include "naxo/core/qdebug.h"

class QNAddress;
class QTimer;

// The local machine: its host name and the IPv4 address of its first
// interface that is up and not loopback (127.0.0.1 without one). Null until
// qnInit.
extern QNAddress* qnLocalAddress;
// Restarted by qnInit; network time is its millisecond count. Null until
// qnInit.
extern QTimer* qnClock;

// Starts the layer. False at once when it is already started; the started
// flag is set first, so a failed start-up is not retried.
bool qnInit();
// Stops the layer: deletes its objects, clears the started flag and shuts
// the reliable-UDP transport down. Nothing happens when it is not started.
void qnExit();
// The same call as qnExit, under the name the core library uses.
void qnShutdown();
// The started flag, tested by the remote log copy before every send.
bool qnIsStarted();

// Formats the text and writes "[QN] <text> (<error>)" through qwarn with the
// last socket error of this thread, unless that error is a would-block
// (EAGAIN/EWOULDBLOCK) or host-unreachable one, which is normal for
// non-blocking UDP and stays silent.
void qnWarn(const char* fmt, ...) QDBG_PRINTF(1, 2);

// Network time: milliseconds since qnInit (0 before it).
int qnGetTime();
