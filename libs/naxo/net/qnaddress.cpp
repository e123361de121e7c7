/*
 * Keeps an IPv4 endpoint in network byte order and swaps only at the edges: Set and SetPort
 * convert from host order, while GetByName stores the address as the parser or resolver delivers
 * it. Because the stored bytes already lie in dotted order, ToString and Renumber work on single
 * octets without swapping. The host text travels with copies but plays no part in comparisons.
 */
#include "naxo/net/qnaddress.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/net/qnet.h"
#include "platform/os/ossocket.h"

QNAddress::QNAddress() {
  address.sin_family = AF_INET;
}

QNAddress::QNAddress(const QNAddress& other) : address(other.address), name(other.name.cstr()) {}

QNAddress::~QNAddress() {
  memset(&address, 0, sizeof address);
  name.Free();
}

QNAddress& QNAddress::operator=(const QNAddress& other) {
  if (this != &other) Copy(other);
  return *this;
}

void QNAddress::Copy(const QNAddress& other) {
  if (this == &other) return;
  address.sin_family = other.address.sin_family;
  address.sin_port = other.address.sin_port;
  address.sin_addr = other.address.sin_addr;
  name = other.name.cstr();
}

void QNAddress::Set(int family, unsigned ip, int portNumber) {
  address.sin_family = static_cast<sa_family_t>(family);
  address.sin_addr.s_addr = htonl(ip);
  SetPort(portNumber);
}

void QNAddress::SetPort(int portNumber) {
  // The cast keeps the low 16 bits, so a port outside 0..65535 wraps: 65616 becomes 80.
  address.sin_port = htons(static_cast<uint16_t>(portNumber));
}

bool QNAddress::GetByName(const char* text) {
  if (!text) text = "";
  // Stored before resolving, so the name changes even when the lookup fails and the address stays
  // as it was.
  name = text;
  uint32_t ip = 0;
  if (osParseIPv4(text, &ip)) {
    address.sin_addr.s_addr = ip;
    return true;
  }
  char official[256];
  if (osResolveIPv4(text, &ip, official, sizeof official)) {
    address.sin_addr.s_addr = ip;
    return true;
  }
  // A resolver that is still starting up may fail once; ask again.
  if (!osResolveIPv4(text, &ip, official, sizeof official)) {
    qnWarn("QNAddress:GetByName(%s) failed", text);
    return false;
  }
  address.sin_addr.s_addr = ip;
  qdbg("QNAddress::GetByName(%s)='%s'\n", text, official);
  return true;
}

const char* QNAddress::ToString() const {
  thread_local char text[20];
  const auto* b = reinterpret_cast<const unsigned char*>(&address.sin_addr.s_addr);
  snprintf(text, sizeof text, "%lu.%lu.%lu.%lu", static_cast<unsigned long>(b[0]),
           static_cast<unsigned long>(b[1]), static_cast<unsigned long>(b[2]),
           static_cast<unsigned long>(b[3]));
  return text;
}

bool QNAddress::IsMulticast() const {
  // The first octets 224 (0xE0) to 239 (0xEF) share the top four bits 0xE.
  return (ntohl(address.sin_addr.s_addr) >> 28) == 0xEu;
}

bool QNAddress::IsSameHost(const QNAddress& other) const {
  return address.sin_addr.s_addr == other.address.sin_addr.s_addr;
}

void QNAddress::Renumber(unsigned groupSize, unsigned offset, unsigned byteIndex) {
  if (groupSize == 0) {
    qwarn("QNAddress:Renumber(); groupSize=0; must be >=1");
    return;
  }
  if (byteIndex != 2 && byteIndex != 3) {
    qwarn("QNAddress:Renumber(); byteIndex must be 2 or 3");
    return;
  }
  // Octets in dotted order are the bytes in network order.
  auto* b = reinterpret_cast<unsigned char*>(&address.sin_addr.s_addr);
  // The division drops the remainder, which finds the start of the octet's group. With groupSize
  // 10 and offset 3, octet 27 gives 3 + 10 * 2 = 23.
  b[byteIndex] = static_cast<unsigned char>(offset + groupSize * (b[byteIndex] / groupSize));
}
