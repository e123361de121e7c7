#include "naxo/net/qnsocket.h"

#include <cerrno>

#include "naxo/core/qdebug.h"
#include "naxo/net/qnet.h"
#include "platform/os/ossocket.h"

QNSocket::QNSocket() {
  if (!qnIsStarted()) qnInit();
}

QNSocket::~QNSocket() {
  Close();
}

void QNSocket::Close() {
  if (sock > 0) osSocketClose(sock);
  sock = 0;
}

bool QNSocket::Open(int portNumber, int socketType, int openFlags, const char* host) {
  Close();
  flags |= openFlags;
  port = portNumber;
  type = socketType;
  if (type != kTypeTCP && type != kTypeUDP) {
    // Not a socket failure: keep an older socket error out of the line.
    osSocketSetLastError(0);
    qnWarn("QNSocket:Open(); unknown type %d", type);
    return false;
  }
  const int fd = osSocketOpen(type == kTypeUDP ? kOsSocketDatagram : kOsSocketStream);
  // 0 stands for "not open", so a socket on descriptor 0 cannot be used.
  if (fd <= 0) {
    if (fd == 0) osSocketClose(fd);
    qnWarn("QNSocket:Open(); can't create socket");
    return false;
  }
  sock = fd;
  const bool ok = type == kTypeUDP ? OpenUDP(host) : OpenTCP(host);
  // A half-opened socket is closed, so that a failed Open leaves no handle.
  if (!ok) Close();
  return ok;
}

bool QNSocket::OpenUDP(const char* host) {
  if ((flags & kFlagReuseAddr) && SetReuseAddr(true) < 0) return false;
  local.Set(AF_INET, 0, port);
  remote.Set(AF_INET, 0, port);
  if (host && *host) {
    // The default destination; the system picks the local port.
    remote.GetByName(host);
  } else if (!(flags & kFlagNoBind)) {
    if (Bind(&local) < 0) return false;
  }
  if ((flags & kFlagBroadcast) && SetBroadcast(true) < 0) return false;
  return true;
}

bool QNSocket::OpenTCP(const char* host) {
  local.Set(AF_INET, 0, port);
  remote.Set(AF_INET, 0, port);
  if (!host) host = "";
  uint32_t ip = 0;
  if (!osParseIPv4(host, &ip) && !osResolveIPv4(host, &ip, nullptr, 0)) {
    qwarn("QClientSocket::Open(); host '%s' unknown", host);
    return false;
  }
  remote.SetName(host);
  sockaddr_in to = remote.GetSockAddr();
  to.sin_addr.s_addr = ip;
  remote.SetSockAddr(to);
  const int rc = connectTimeoutMs > 0 ? osSocketConnectTimeout(sock, to, connectTimeoutMs)
                                      : osSocketConnect(sock, to);
  if (rc < 0) {
    qwarn("QSocket::Open(); can't connect to '%s'", host);
    return false;
  }
  return true;
}

int QNSocket::Bind(const QNAddress* address) {
  if (!IsOpen() || !address) return -1;
  const int rc = osSocketBind(sock, address->GetSockAddr());
  if (rc < 0) {
    qnWarn("QNSocket:Bind(); can't bind to address %s", address->ToString());
    return rc;
  }
  // The address the socket really has: the one asked for, with the port the system chose.
  sockaddr_in bound{};
  if (osSocketGetName(sock, &bound) == 0) local.SetSockAddr(bound);
  return rc;
}

int QNSocket::SetReuseAddr(bool on) {
  if (!IsOpen()) return -1;
  const int rc = osSocketSetReuseAddr(sock, on);
  if (rc < 0) qnWarn("QNSocket:SetReuseAddr(); can't set");
  return rc;
}

int QNSocket::SetNonBlocking(bool on) {
  if (!IsOpen()) {
    osSocketSetLastError(EBADF);
    qnWarn("QNSocket:SetNonBlocking(); can't set");
    return -1;
  }
  const int rc = osSocketSetNonBlocking(sock, on);
  if (rc < 0) qnWarn("QNSocket:SetNonBlocking(); can't set");
  return rc;
}

int QNSocket::SetBroadcast(bool on) {
  if (!IsOpen()) {
    osSocketSetLastError(EBADF);
    qnWarn("QNSocket:SetBroad(); socket is not yet open");
    return -1;
  }
  const int rc = osSocketSetBroadcast(sock, on);
  if (on) {
    flags |= kFlagBroadcast;
  } else {
    flags &= ~kFlagBroadcast;
  }
  if (rc < 0) qnWarn("QNSocket:SetBroadcast(); can't set");
  return rc;
}

bool QNSocket::JoinMulticastGroup(const char* group) {
  uint32_t ip = 0;
  if (!IsOpen() || !osParseIPv4(group, &ip)) return false;
  return osSocketJoinMulticast(sock, ip) == 0;
}

int QNSocket::SetMulticastLoop(bool on) {
  if (!IsOpen()) return -1;
  return osSocketSetMulticastLoop(sock, on);
}

int QNSocket::Write(const char* data, int length, const QNAddress* to) {
  if (length < 0) return 0;
  long sent = -1;
  if (!IsOpen() || (!data && length > 0)) {
    osSocketSetLastError(IsOpen() ? EINVAL : EBADF);
  } else if (type == kTypeTCP) {
    sent = osSocketSend(sock, data, static_cast<size_t>(length));
  } else if (flags & kFlagBroadcast) {
    local.Set(AF_INET, INADDR_BROADCAST, port);
    to = &local;
    sent = osSocketSendTo(sock, data, static_cast<size_t>(length), local.GetSockAddr());
  } else {
    // The default destination is not used in place of a missing one: a
    // datagram meant for some peer must not go to another.
    if (to) {
      sent = osSocketSendTo(sock, data, static_cast<size_t>(length), to->GetSockAddr());
    } else {
      // No destination: the call fails on an unconnected socket.
      sent = osSocketSend(sock, data, static_cast<size_t>(length));
    }
  }
  if (sent < 0) {
    qnWarn("QNSocket:Write(); failed (%s)", to ? to->ToString() : "<no_addr>");
    return -1;
  }
  return static_cast<int>(sent);
}

int QNSocket::Read(char* buffer, int size, QNAddress* from) {
  if (!IsOpen() || !buffer || size <= 0) return -1;
  const int most = size < kMaxRead ? size : kMaxRead;
  sockaddr_in sender{};
  bool truncated = false;
  const long n = osSocketRecvFrom(sock, buffer, static_cast<size_t>(most), &sender, &truncated);
  if (n < 0) {
    const int error = osSocketLastError();
    return (error == EAGAIN || error == EWOULDBLOCK) ? 0 : -1;
  }
  if (truncated) {
    // Half a datagram is no message: it is dropped, and said so.
    osSocketSetLastError(EMSGSIZE);
    qnWarn("QNSocket:Read(); a datagram longer than %d bytes was dropped", most);
    return -1;
  }
  if (from) from->SetSockAddr(sender);
  return static_cast<int>(n);
}
