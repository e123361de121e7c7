// RStatsClient: the client of the statistics server, which keeps customers, competitions and
// race results. Each request is one command and one text reply, over HTTP GET (the default)
// or as one string message over the network transport; every request blocks until its reply
// or a time-out. The manager owns one, set up from the statsclient.* settings.
#pragma once

#include <string>

#include "naxo/core/qstring.h"
#include "sim/vehicle/rstatsresult.h"

class QInfo;

struct RStatsCustomer {
  qstring cid, firstName, lastName;
};

struct RStatsBestDistances {
  static constexpr int kRows = 50;
  struct Row {
    qstring cid, name;
    int distance = 0, timeDriven = 0;
    qstring word5, word6;
    int word7 = 0;
    qstring word8;
    int bestLap = 0;
  } rows[kRows];
  int count = 0;
};

struct RStatsBestLaps {
  static constexpr int kRows = 50;
  struct Row {
    qstring cid, name;
    int bestLap = 0;
    qstring word4, word5;
    int word6 = 0;
    qstring word7;
  } rows[kRows];
  int count = 0;
};

class RStatsClient {
 public:
  enum { ENABLED = 0x1, USE_HTTP = 0x4 };
  static constexpr int kWaitMs = 3000;
  static constexpr int kMaxReply = 10240;

  RStatsClient() = default;
  ~RStatsClient() = default;
  RStatsClient(const RStatsClient&) = delete;
  RStatsClient& operator=(const RStatsClient&) = delete;

  // Reads <prefix>.enable, .port, .host, .port_http, .use_http, .extension, .http_path.
  void Load(const QInfo* ini, const char* prefix);
  bool IsEnabled() const { return (flags & ENABLED) != 0; }
  const qstring& GetHost() const { return host; }
  int GetPort() const { return port; }
  const qstring& GetBaseUrl() const { return baseUrl; }
  const qstring& GetReply() const { return reply; }

  // Every request from now on ends within ms milliseconds of this call (0: each request has
  // only its own time-outs); one that would start later fails at once, as with no reply.
  void SetTimeLimit(int ms);

  // The HTTP command (query values already encoded) and the network command line.
  void SendHTTP(const char* command, const char* query);
  void Send(const char* line);

  void GetCustomer(const char* cid, RStatsCustomer* out);
  void AddResult(const RStatsResult& result);
  void GetLastRace(const char* cid, RStatsResult* out);
  int GetBestLap(const char* competition, const char* cid, const char* car, const char* track);
  void GetBestLap(const char* car, const char* track, RStatsResult* out);
  void GetBestDistances(int n, const char* competition, const char* car, const char* track,
                        const char* startDate, RStatsBestDistances* out);
  void GetBestLaps(int n, const char* competition, const char* car, const char* track,
                   const char* startDate, RStatsBestLaps* out);

  // Percent-encodes a query value (every byte but the unreserved ones).
  static std::string Encode(const char* value);

 private:
  // The milliseconds left of the time limit (kWaitMs without one); 0 when it is used up.
  int TimeLeft() const;
  // True (said once per limit) when the time limit is used up.
  bool LimitReached(const char* operation);

  int flags = 0;
  qstring host;
  int port = 0;
  int portHttp = 80;
  qstring baseUrl, extension, httpPath;
  qstring reply;
  long long limitEndMs = 0;
  bool limitReported = false;
};
