// QNHTTPRequest: one HTTP GET exchange over a libcurl easy handle, run to completion in the
// calling thread with the answer kept in memory. The user makes one per exchange (or reuses
// it for several in turn). Only http and https are spoken, redirects are not followed, the
// connection and the whole transfer have time-outs and an answer longer than the cap fails.
#pragma once

#include <cstddef>

#include "naxo/core/qgrowbuffer.h"
#include "naxo/core/qstring.h"

class QNHTTPRequest {
 public:
  static constexpr int kBusy = 9999;
  static constexpr int kDefaultConnectTimeoutMs = 5000;
  static constexpr int kDefaultTotalTimeoutMs = 15000;
  static constexpr int kDefaultMaxBody = 1 << 20;

  QNHTTPRequest();
  ~QNHTTPRequest();
  QNHTTPRequest(const QNHTTPRequest&) = delete;
  QNHTTPRequest& operator=(const QNHTTPRequest&) = delete;

  bool IsDone() const { return handle && responseCode != kBusy && done; }
  // GETs the url; true when the answer's status is 200 and it arrived whole within the limits.
  bool Request(const char* url);
  // Null without a handle; the answer's text after a 200, else the empty text.
  const char* GetResponseText() const;
  // 200 before the first request; the status of the last one (0 when no whole answer came).
  int GetResponseCode() const { return responseCode; }
  const qstring& GetURL() const { return url; }

  void SetTimeouts(int connectMs, int totalMs);
  void SetMaxBody(int bytes) { maxBody = bytes; }

 private:
  static std::size_t Write(char* data, std::size_t size, std::size_t count, void* user);

  qstring url;
  void* handle = nullptr;
  int responseCode = 200;
  int done = 1;
  QGrowBuffer body;
  int maxBody = kDefaultMaxBody;
  bool overflow = false;
  int connectTimeoutMs = kDefaultConnectTimeoutMs;
  int totalTimeoutMs = kDefaultTotalTimeoutMs;
};
