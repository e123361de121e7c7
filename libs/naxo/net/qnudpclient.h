// QNUDPClient: a datagram sender toward one host and port, for the small
// notices that need no connection (status lines, remote log copies). Owns
// its unbound, non-blocking socket; write errors are only logged.
#pragma once

#include <memory>

#include "naxo/core/qstring.h"
#include "naxo/net/qnaddress.h"
#include "naxo/net/qnsocket.h"

class QNUDPClient {
 public:
  QNUDPClient(const char* host, int port);
  ~QNUDPClient();
  QNUDPClient(const QNUDPClient&) = delete;
  QNUDPClient& operator=(const QNUDPClient&) = delete;

  // Opens a fresh socket and aims it at host:port; false with a warning
  // when the socket cannot be opened.
  bool Open(const char* host, int port);
  // New destination host on the same port.
  void SetHost(const char* host);
  bool Send(const void* data, int length);
  // The text without its terminating NUL.
  bool SendString(const char* text);

  bool IsOpen() const { return socket && socket->IsOpen(); }
  const QNAddress& GetDestination() const { return destination; }
  const QNSocket* GetSocket() const { return socket.get(); }

 private:
  std::unique_ptr<QNSocket> socket;
  QNAddress destination;
  qstring host;
  int port = 0;
};
