#include "naxo/net/qnhttprequest.h"

#include <curl/curl.h>

QNHTTPRequest::QNHTTPRequest() {
  CURL* curl = curl_easy_init();
  handle = curl;
  if (!curl) return;
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &QNHTTPRequest::Write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
  // The answer is data only: no other protocol, no redirect to somewhere else.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Time-outs must not raise signals in a program with threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
}

QNHTTPRequest::~QNHTTPRequest() {
  if (handle) curl_easy_cleanup(static_cast<CURL*>(handle));
}

void QNHTTPRequest::SetTimeouts(int connectMs, int totalMs) {
  connectTimeoutMs = connectMs;
  totalTimeoutMs = totalMs;
}

size_t QNHTTPRequest::Write(char* data, size_t size, size_t count, void* user) {
  auto* self = static_cast<QNHTTPRequest*>(user);
  const size_t n = size * count;
  if (static_cast<size_t>(self->body.GetLength()) + n > static_cast<size_t>(self->maxBody)) {
    // Fewer bytes than given makes libcurl end the transfer.
    self->overflow = true;
    return 0;
  }
  if (!self->body.Append(data, static_cast<int>(n))) {
    self->overflow = true;
    return 0;
  }
  return n;
}

bool QNHTTPRequest::Request(const char* address) {
  if (!handle || !done) return false;
  CURL* curl = static_cast<CURL*>(handle);
  url = address ? address : "";
  responseCode = kBusy;
  done = 0;
  body.Clear();
  overflow = false;
  curl_easy_setopt(curl, CURLOPT_URL, url.cstr());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(totalTimeoutMs));
  const CURLcode rc = curl_easy_perform(curl);
  long code = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  // A transfer that ended early (time-out, cap, lost connection) brought no whole answer.
  responseCode = rc == CURLE_OK && !overflow ? static_cast<int>(code) : 0;
  done = 1;
  return responseCode == 200;
}

const char* QNHTTPRequest::GetResponseText() const {
  if (!handle) return nullptr;
  if (responseCode != 200 || !body.GetData()) return "";
  return body.GetData();
}
