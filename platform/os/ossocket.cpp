/*
 * Wraps the IPv4 socket, name lookup and interface calls so that failures end up in one per-thread
 * error value. Most results pass through Checked, which copies errno when the result is negative.
 * Success leaves the older value in place, so osSocketLastError tells something only right after a
 * failure. A descriptor from osSocketOpen is configured, bound or connected, used for transfers
 * and finally given to osSocketClose by its owner.
 */
#include "platform/os/ossocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// One value per thread, so a failure on one thread does not overwrite the error another is about
// to read.
thread_local int lastError = 0;

// Keeps errno of a failed call; returns the call's result.
template <typename T>
T Checked(T result) {
  // errno has to be saved before any other library call, which could change it.
  if (result < 0) lastError = errno;
  return result;
}

int SetIntOption(int fd, int level, int name, int value) {
  return Checked(setsockopt(fd, level, name, &value, sizeof value));
}
}  // namespace

int osSocketLastError() {
  return lastError;
}

void osSocketSetLastError(int error) {
  lastError = error;
}

const char* osSocketErrorText(int error) {
  // The getaddrinfo codes are negative here and errno values positive, so the sign alone picks the
  // right text table.
  if (error < 0) return gai_strerror(error);
  return strerror(error);
}

int osSocketOpen(OsSocketType type) {
  // Close-on-exec, so that programs we start do not keep our ports.
  if (type == kOsSocketStream)
    return Checked(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
  if (type == kOsSocketDatagram)
    return Checked(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
  lastError = EINVAL;
  return -1;
}

void osSocketClose(int fd) {
  // A negative descriptor is ignored, so the result of a failed osSocketOpen may be passed in.
  if (fd >= 0) close(fd);
}

int osSocketBind(int fd, const sockaddr_in& address) {
  return Checked(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address));
}

int osSocketConnect(int fd, const sockaddr_in& address) {
  int rc;
  do {
    rc = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (rc < 0 && errno == EINTR);
  return Checked(rc);
}

int osSocketConnectTimeout(int fd, const sockaddr_in& address, int timeoutMs) {
  const int flags = Checked(fcntl(fd, F_GETFL, 0));
  if (flags < 0) return -1;
  // In non-blocking mode connect returns at once with EINPROGRESS, and the waiting moves to poll,
  // which takes a time limit.
  if (Checked(fcntl(fd, F_SETFL, flags | O_NONBLOCK)) < 0) return -1;
  int rc = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (rc < 0 && (errno == EINPROGRESS || errno == EINTR)) {
    pollfd p{fd, POLLOUT, 0};
    int ready;
    do {
      ready = poll(&p, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    // poll reports a time-out as 0 without setting errno, so the error is supplied here for
    // Checked to pick up.
    if (ready == 0) {
      errno = ETIMEDOUT;
      rc = -1;
    } else if (ready > 0) {
      int error = 0;
      socklen_t size = sizeof error;
      // Becoming writable says only that the attempt is over, not that it worked. SO_ERROR holds
      // the outcome: 0 when connected, or for example ECONNREFUSED.
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
      errno = error;
      rc = error == 0 ? 0 : -1;
    } else {
      rc = -1;
    }
  }
  // The original flags are restored on success and failure alike. That fcntl may change errno, so
  // the connect error is kept across it.
  const int keep = errno;
  fcntl(fd, F_SETFL, flags);
  errno = keep;
  return Checked(rc);
}

int osSocketSetNonBlocking(int fd, bool on) {
  const int flags = Checked(fcntl(fd, F_GETFL, 0));
  if (flags < 0) return -1;
  // F_SETFL replaces the whole set of status flags, so the current ones are read first and only
  // O_NONBLOCK is changed.
  return Checked(fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)));
}

int osSocketSetReuseAddr(int fd, bool on) {
  return SetIntOption(fd, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0);
}

int osSocketSetBroadcast(int fd, bool on) {
  return SetIntOption(fd, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0);
}

int osSocketJoinMulticast(int fd, uint32_t groupIp) {
  ip_mreq request{};
  request.imr_multiaddr.s_addr = groupIp;
  request.imr_interface.s_addr = htonl(INADDR_ANY);
  return Checked(setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request));
}

int osSocketSetMulticastLoop(int fd, bool on) {
  const unsigned char value = on ? 1 : 0;
  return Checked(setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &value, sizeof value));
}

long osSocketSendTo(int fd, const void* data, size_t length, const sockaddr_in& to) {
  ssize_t n;
  do {
    n = sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  } while (n < 0 && errno == EINTR);
  return Checked(static_cast<long>(n));
}

// On a stream socket the result can be smaller than length; sending the rest is up to the caller.
long osSocketSend(int fd, const void* data, size_t length) {
  ssize_t n;
  do {
    n = send(fd, data, length, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return Checked(static_cast<long>(n));
}

long osSocketRecvFrom(int fd, void* buffer, size_t size, sockaddr_in* from, bool* truncated) {
  sockaddr_in sender{};
  iovec part{buffer, size};
  // recvmsg is used because its msg_flags tell whether a datagram was cut. A 1500-byte datagram
  // read into 512 bytes returns 512 with MSG_TRUNC set, and the remainder is lost.
  msghdr message{};
  message.msg_name = &sender;
  message.msg_namelen = sizeof sender;
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  ssize_t n;
  do {
    n = recvmsg(fd, &message, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    lastError = errno;
    return -1;
  }
  if (truncated) *truncated = (message.msg_flags & MSG_TRUNC) != 0;
  const socklen_t senderLength = message.msg_namelen;
  if (from) {
    // A sender of another family (or none, for a stream) leaves an empty address.
    *from = sockaddr_in{};
    if (senderLength >= sizeof sender && sender.sin_family == AF_INET) *from = sender;
  }
  // On a stream, 0 means that the peer has closed its side; on a datagram socket it can be an
  // empty datagram.
  return static_cast<long>(n);
}

int osSocketWaitReadable(int fd, int timeoutMs) {
  pollfd p{};
  p.fd = fd;
  p.events = POLLIN;
  int rc;
  do {
    rc = poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    lastError = errno;
    return -1;
  }
  // poll also reports errors and hang-ups, which were not asked for. They count as readable, so
  // the next receive call returns the cause.
  return rc > 0 ? 1 : 0;
}

int osSocketGetName(int fd, sockaddr_in* address) {
  // Filled in locally first, so *address keeps its value when the call fails.
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (Checked(getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length)) < 0) return -1;
  *address = local;
  return 0;
}

bool osParseIPv4(const char* text, uint32_t* ip) {
  if (!text || !*text) return false;
  in_addr parsed{};
  if (inet_aton(text, &parsed) == 0) return false;
  *ip = parsed.s_addr;
  return true;
}

bool osResolveIPv4(const char* name, uint32_t* ip, char* canonical, size_t canonicalSize) {
  // Emptied before anything can fail, so the caller finds a terminated string on every path.
  if (canonical && canonicalSize > 0) canonical[0] = 0;
  if (!name || !*name) {
    lastError = EAI_NONAME;
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* answer = nullptr;
  const int rc = getaddrinfo(name, nullptr, &hints, &answer);
  if (rc != 0) {
    // EAI_SYSTEM only says that the real cause is in errno, so the positive errno value is stored
    // in its place.
    lastError = rc == EAI_SYSTEM ? errno : rc;
    return false;
  }
  bool found = false;
  for (const addrinfo* a = answer; a; a = a->ai_next) {
    if (a->ai_family != AF_INET || !a->ai_addr || a->ai_addrlen < sizeof(sockaddr_in)) continue;
    *ip = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
    found = true;
    break;
  }
  if (found && canonical && canonicalSize > 0) {
    // getaddrinfo puts the official name on the first entry only, hence answer and not the
    // matching entry. The copy must come before freeaddrinfo, which releases that string.
    snprintf(canonical, canonicalSize, "%s", answer->ai_canonname ? answer->ai_canonname : name);
  }
  freeaddrinfo(answer);
  if (!found) lastError = EAI_NONAME;
  return found;
}

bool osGetHostName(char* out, size_t size) {
  if (!out || size == 0) return false;
  char name[256];
  if (gethostname(name, sizeof name) != 0) {
    lastError = errno;
    out[0] = 0;
    return false;
  }
  // gethostname may leave a name that was cut without a terminator.
  name[sizeof name - 1] = 0;
  snprintf(out, size, "%s", name);
  return true;
}

uint32_t osLocalIPv4() {
  // Loopback is the answer both when the list cannot be read and when no interface qualifies.
  uint32_t ip = htonl(INADDR_LOOPBACK);
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    lastError = errno;
    return ip;
  }
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    // An interface without an address has a null ifa_addr, which must be ruled out before its
    // family is read.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    ip = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
    break;
  }
  freeifaddrs(list);
  return ip;
}
