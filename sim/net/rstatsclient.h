// RStatsClient: the client of the statistics server, set up from the
// statsclient.* settings of the main ini.
#pragma once

#include "naxo/core/qstring.h"

class QInfo;

class RStatsClient {
 public:
  RStatsClient() = default;
  ~RStatsClient() = default;
  RStatsClient(const RStatsClient&) = delete;
  RStatsClient& operator=(const RStatsClient&) = delete;

  // Reads <prefix>.enable, <prefix>.host and <prefix>.port.
  void Load(const QInfo* ini, const char* prefix);
  bool IsEnabled() const { return enabled; }
  const qstring& GetHost() const { return host; }
  int GetPort() const { return port; }

 private:
  bool enabled = false;
  qstring host;
  int port = 0;
};
