// QNSocket: a thin IPv4 socket, UDP (datagrams to any address, or to the
// default destination given to Open) or a TCP client. Created with new and
// deleted by its owner; open from a successful Open until Close or
// destruction. Errors are results plus a warning line (see qnWarn).
#pragma once

#include "naxo/net/qnaddress.h"

class QNSocket {
 public:
  enum Type { kTypeTCP = 0, kTypeUDP = 1 };
  enum Flags {
    kFlagBroadcast = 0x1,  // every UDP write goes to 255.255.255.255 on the socket's port
    kFlagReuseAddr = 0x4,  // SO_REUSEADDR before binding
    kFlagNoBind = 0x20,    // a UDP socket without default destination stays unbound
  };
  // The most one Read returns.
  static constexpr int kMaxRead = 4096;

  // Unopened, empty addresses; starts the network layer when needed.
  QNSocket();
  ~QNSocket();
  QNSocket(const QNSocket&) = delete;
  QNSocket& operator=(const QNSocket&) = delete;

  // type kTypeUDP: a datagram socket; with a non-empty host that host is the
  // default destination and the socket is left unbound, otherwise it is
  // bound to 0.0.0.0:port unless kFlagNoBind. type kTypeTCP: connects to
  // host:port. `flags` is OR-ed into the socket's flags. An open socket is
  // closed first. False (and unopened) on failure, with a warning.
  bool Open(int port, int type, int flags = 0, const char* host = nullptr);
  // A TCP Open gives up after this many ms (0: waits as long as the system does).
  void SetConnectTimeout(int ms) { connectTimeoutMs = ms; }
  // Closes the socket when open.
  void Close();
  bool IsOpen() const { return sock > 0; }

  // 0 on success, the failing call's negative result with a warning, -1
  // when not open.
  int Bind(const QNAddress* address);
  int SetReuseAddr(bool on);
  int SetNonBlocking(bool on);
  // Sets or clears kFlagBroadcast even when the option call fails.
  int SetBroadcast(bool on);
  // Joins a multicast group given as dotted text on any interface.
  bool JoinMulticastGroup(const char* group);
  int SetMulticastLoop(bool on);

  // Sends `length` bytes: UDP to `to` (null fails with "<no_addr>"; the
  // default destination is GetRemote()), or to the broadcast address with
  // kFlagBroadcast; TCP on the connection.
  // The byte count; 0 for a negative length; a negative result after the
  // warning "QNSocket:Write(); failed (<address>)".
  int Write(const char* data, int length, const QNAddress* to = nullptr);
  // Receives at most min(size, kMaxRead) bytes; `from` (may be null) gets
  // the sender. The byte count; 0 when nothing waits on a non-blocking
  // socket; -1 on any other error or bad arguments, and for a datagram
  // longer than that, which is dropped with a warning rather than cut.
  int Read(char* buffer, int size, QNAddress* from = nullptr);

  int GetHandle() const { return sock; }
  int GetType() const { return type; }
  int GetFlags() const { return flags; }
  int GetPort() const { return port; }
  // After a successful bind, the address and port the socket is bound to.
  const QNAddress& GetLocal() const { return local; }
  const QNAddress& GetRemote() const { return remote; }

 private:
  bool OpenUDP(const char* host);
  bool OpenTCP(const char* host);

  int sock = 0;
  int flags = 0;
  int type = kTypeUDP;
  QNAddress local;
  QNAddress remote;
  int port = 0;
  int connectTimeoutMs = 0;
};
