// Thin POSIX socket helpers for the network classes: IPv4 only, addresses
// and ports in network byte order as in sockaddr_in. Every call that fails
// records its error for osSocketLastError() on the calling thread.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

enum OsSocketType : int {
  kOsSocketStream = 0,    // TCP
  kOsSocketDatagram = 1,  // UDP
};

// The last socket error of this thread: an errno value, or for a failed
// name lookup the negative getaddrinfo code (EAI_NONAME and so on).
int osSocketLastError();
// Sets it, e.g. to 0 before a warning whose cause is not a socket call.
void osSocketSetLastError(int error);
// Text of an error code of osSocketLastError().
const char* osSocketErrorText(int error);

// -1 on failure.
int osSocketOpen(OsSocketType type);
void osSocketClose(int fd);

int osSocketBind(int fd, const sockaddr_in& address);
// Blocking connect. 0 or -1.
int osSocketConnect(int fd, const sockaddr_in& address);
// Connect that gives up after timeoutMs (ETIMEDOUT); the socket is left blocking. 0 or -1.
int osSocketConnectTimeout(int fd, const sockaddr_in& address, int timeoutMs);
int osSocketSetNonBlocking(int fd, bool on);
int osSocketSetReuseAddr(int fd, bool on);
int osSocketSetBroadcast(int fd, bool on);
// Joins an IPv4 multicast group (network order) on any interface.
int osSocketJoinMulticast(int fd, uint32_t groupIp);
int osSocketSetMulticastLoop(int fd, bool on);

// Bytes sent, or -1. Never raises SIGPIPE.
long osSocketSendTo(int fd, const void* data, size_t length, const sockaddr_in& to);
long osSocketSend(int fd, const void* data, size_t length);
// Bytes received, or -1 (osSocketLastError() is EAGAIN/EWOULDBLOCK when a
// non-blocking socket has nothing). `from` may be null. `truncated` (may be
// null) tells whether a datagram was longer than the buffer and was cut.
long osSocketRecvFrom(int fd, void* buffer, size_t size, sockaddr_in* from,
                      bool* truncated = nullptr);
// Waits until the socket is readable: 1 readable, 0 time-out, -1 error.
// timeoutMs -1 waits forever.
int osSocketWaitReadable(int fd, int timeoutMs);
// The local address the socket is bound to.
int osSocketGetName(int fd, sockaddr_in* address);

// Dotted IPv4 text (the forms inet_aton accepts, "255.255.255.255"
// included) into *ip (network order). False when the text is not an address.
bool osParseIPv4(const char* text, uint32_t* ip);
// Resolves a host name to its first IPv4 address (network order) with
// getaddrinfo. `canonical` (may be null) receives the official name, cut to
// canonicalSize - 1 characters. False on failure (see osSocketLastError()).
bool osResolveIPv4(const char* name, uint32_t* ip, char* canonical, size_t canonicalSize);

// The machine's host name, cut to size - 1 characters; false on failure.
bool osGetHostName(char* out, size_t size);

// The IPv4 address (network order) of the first interface that is up and
// not loopback, else 127.0.0.1.
uint32_t osLocalIPv4();
