/*
 * Sends datagrams through an owned socket that has no default destination, so each write names the
 * stored address. Open makes the socket first, then SetHost resolves the host onto the stored
 * port.
 */
#include "naxo/net/qnudpclient.h"

#include <cstring>

#include "naxo/core/qdebug.h"

QNUDPClient::QNUDPClient(const char* hostName, int portNumber) {
  Open(hostName, portNumber);
}

QNUDPClient::~QNUDPClient() = default;

bool QNUDPClient::Open(const char* hostName, int portNumber) {
  host = hostName ? hostName : "";
  port = portNumber;
  socket = std::make_unique<QNSocket>();
  if (!socket->Open(port, QNSocket::kTypeUDP, QNSocket::kFlagNoBind, nullptr)) {
    qwarn("QNUDPClient:Open(%s,%d) failed to open", host.cstr(), port);
    return false;
  }
  socket->SetNonBlocking(true);
  SetHost(host.cstr());
  return true;
}

void QNUDPClient::SetHost(const char* hostName) {
  destination.Set(AF_INET, 0, port);
  destination.GetByName(hostName);
}

bool QNUDPClient::Send(const void* data, int length) {
  if (!IsOpen() || !data) return true;
  socket->Write(static_cast<const char*>(data), length, &destination);
  return true;
}

bool QNUDPClient::SendString(const char* text) {
  if (!text) return true;
  return Send(text, static_cast<int>(std::strlen(text)));
}
