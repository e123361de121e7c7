// QNAddress: an IPv4 socket address (family, address and port, kept in
// network byte order as the socket calls take them) plus the host text last
// given to GetByName. A plain value, copied with operator= or Copy.
#pragma once

#include <netinet/in.h>

#include "naxo/core/qstring.h"

class QNAddress {
 public:
  // AF_INET, 0.0.0.0, port 0, empty name.
  QNAddress();
  QNAddress(const QNAddress& other);
  ~QNAddress();

  QNAddress& operator=(const QNAddress& other);
  // Family, port, address and host name.
  void Copy(const QNAddress& other);

  // ip and port in host order.
  void Set(int family, unsigned ip, int port);
  // port in host order.
  void SetPort(int port);
  // The address as stored (network order).
  unsigned GetIP() const { return address.sin_addr.s_addr; }
  // The port in host order.
  int GetPort() const { return ntohs(address.sin_port); }
  const sockaddr_in& GetSockAddr() const { return address; }
  void SetSockAddr(const sockaddr_in& a) { address = a; }
  const qstring& GetName() const { return name; }
  // Sets the host text without resolving it.
  void SetName(const char* text) { name = text ? text : ""; }

  // Keeps `text` as the name and resolves it: dotted text directly, a host
  // name through the resolver, asked twice before giving up. False (address
  // unchanged, a warning) when it does not resolve.
  bool GetByName(const char* text);
  // Dotted decimal text of the address (no port) in a buffer of this
  // thread that the next call overwrites.
  const char* ToString() const;
  // 224.0.0.0 .. 239.255.255.255.
  bool IsMulticast() const;
  // Same IP (ports are not compared).
  bool IsSameHost(const QNAddress& other) const;
  // Rewrites one octet (byteIndex 3 the last, 2 the third) as
  // offset + groupSize * (octet / groupSize), modulo 256; warns and leaves
  // the address alone for a groupSize of 0 or another byteIndex.
  void Renumber(unsigned groupSize, unsigned offset, unsigned byteIndex);

 private:
  sockaddr_in address{};
  qstring name;
};
