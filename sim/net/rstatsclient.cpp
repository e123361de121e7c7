/*
 * Asks a statistics server for customers, results and best lists, and stores new results, over one
 * of two transports: an HTTP request or a one-line text command through QNClient. Load picks the
 * transport and must have enabled the link, otherwise the queries do nothing. Each query builds
 * its parameters, calls SendHTTP or Send, and reads the answer from the shared field `reply`,
 * which the next request overwrites. Both transports block the caller, and both respect the
 * deadline set by SetTimeLimit. After a failure `reply` is empty, which the parsers take as no
 * words or 0.
 */
#include "sim/net/rstatsclient.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qtimer.h"
#include "naxo/core/qxml.h"
#include "naxo/net/qnclient.h"
#include "naxo/net/qnhttprequest.h"
#include "naxo/net/qnmessage.h"

namespace {

// Runs of white space count as one separator, so an empty field disappears and the fields after it
// move up. The terminating zero is treated as a separator too, which stores the last word before
// the loop ends.
std::vector<std::string> Words(const char* text) {
  std::vector<std::string> out;
  std::string w;
  for (const char* p = text ? text : ""; ; p++) {
    if (*p == 0 || *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
      if (!w.empty()) out.push_back(w);
      w.clear();
      if (*p == 0) break;
    } else {
      w += *p;
    }
  }
  return out;
}

// Text without leading digits gives 0, so an empty reply and a real 0 look the same to callers.
int Number(const std::string& s) {
  return static_cast<int>(std::strtol(s.c_str(), nullptr, 10));
}

// A name word of a reply: URL-decoded, "_" alone for none.
std::string NameWord(const std::string& w) {
  // Words would lose an empty name and shift the row, hence a placeholder that is turned back into
  // nothing here.
  if (w == "_") return "";
  std::string out;
  for (size_t i = 0; i < w.size(); i++) {
    // Two characters must follow the percent sign; otherwise it is kept as text, so "100%" stays
    // as it is, while "a+b%21" becomes "a b!".
    if (w[i] == '%' && i + 2 < w.size()) {
      const std::string hex = w.substr(i + 1, 2);
      char* end = nullptr;
      const long v = std::strtol(hex.c_str(), &end, 16);
      // `end` must have reached the end of both digits, so "%2x" is kept as text. A "%00" is kept
      // too, as a zero byte would cut the name short when it is later passed on as a C string.
      if (end && *end == 0 && v > 0) {
        out += static_cast<char>(v);
        i += 2;
        continue;
      }
    }
    out += w[i] == '+' ? ' ' : w[i];
  }
  return out;
}

// No space is added when the last name is empty.
std::string JoinName(const std::string& first, const std::string& last) {
  return last.empty() ? first : first + " " + last;
}

void TrimRight(qstring* s) {
  std::string t = s->cstr();
  while (!t.empty() && t.back() == ' ')
    t.pop_back();
  *s = t.c_str();
}

}  // namespace

// Keeps a value from being read as part of the query: "a&b" becomes "a%26b" and cannot start a new
// parameter. Null gives an empty string, so callers may pass missing values.
std::string RStatsClient::Encode(const char* value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char* p = value ? value : ""; *p; p++) {
    const auto c = static_cast<unsigned char>(*p);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

void RStatsClient::Load(const QInfo* ini, const char* prefix) {
  if (!ini || !prefix) return;
  auto key = [&](const char* name) { return std::string(prefix) + "." + name; };
  // A disabled link returns early and leaves host, port and the rest as they were; the flag is
  // what stops the queries.
  if (!ini->GetBool(key("enable").c_str(), false)) {
    flags &= ~ENABLED;
    return;
  }
  flags |= ENABLED;
  port = ini->GetInt(key("port").c_str(), 0);
  char text[256];
  ini->GetHost(key("host").c_str(), text, "");
  host = text;
  portHttp = ini->GetInt(key("port_http").c_str(), 80);
  if (ini->GetBool(key("use_http").c_str(), true))
    flags |= USE_HTTP;
  else
    flags &= ~USE_HTTP;
  ini->GetString(key("extension").c_str(), text, "jsp");
  // "0" stands for no extension, since an empty one has to be told from a missing setting.
  // Otherwise a dot is put in front when there is none: "jsp" becomes ".jsp".
  if (std::strcmp(text, "0") == 0)
    extension = "";
  else
    extension = (text[0] && text[0] != '.') ? (std::string(".") + text).c_str() : text;
  qlog("RStatsClient: link to %s:%d (HTTP port %d)\n", host.cstr(), port, portHttp);
  ini->GetString(key("http_path").c_str(), text, "tovikstats");
  // The path directly follows the port number in baseUrl, so it needs its leading slash. The
  // temporary string lives until the end of the statement, which is why it is assigned right here
  // and no pointer to it is kept.
  httpPath = (text[0] && text[0] != '/') ? (std::string("/") + text).c_str() : text;
  baseUrl = ("http://" + std::string(host.cstr()) + ":" + std::to_string(portHttp) + httpPath.cstr())
                .c_str();
}

namespace {

// The steady clock does not jump when the system time is set, so a deadline keeps its length.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Sets one deadline for all requests that follow together, not a time-out for each. Zero or a
// negative value removes the limit. A new limit also allows the warning to appear again.
void RStatsClient::SetTimeLimit(int ms) {
  limitEndMs = ms > 0 ? NowMs() + ms : 0;
  limitReported = false;
}

bool RStatsClient::LimitReached(const char* operation) {
  if (limitEndMs == 0 || TimeLeft() > 0) return false;
  // Said once: the requests after it fail the same way.
  if (!limitReported) qwarn("RStatsClient:%s(); time limit reached", operation);
  limitReported = true;
  return true;
}

// With a limit of 5000 ms and 3200 spent, 1800 are left; past the end it is 0, never negative.
// Without a limit it returns kWaitMs as a plain waiting time.
int RStatsClient::TimeLeft() const {
  if (limitEndMs == 0) return kWaitMs;
  const long long left = limitEndMs - NowMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The address is baseUrl, "/ext_", the command, the extension and the query, so "getcustomer" with
// ".jsp" asks for "/ext_getcustomer.jsp?cid=...". Values in `query` must already be encoded.
// Callers check IsEnabled, as this method does not.
void RStatsClient::SendHTTP(const char* command, const char* query) {
  if (LimitReached("SendHTTP")) {
    reply = "";
    return;
  }
  const std::string url = std::string(baseUrl.cstr()) + "/ext_" + command + extension.cstr() + "?" +
                          (query ? query : "");
  // The query holds customer ids: only the command is logged.
  qlog("RStatsClient:SendHTTP(%s)\n", command);
  QNHTTPRequest request;
  if (limitEndMs != 0) {
    // The request gets what is left of the common deadline, and connecting may take no more than
    // the usual connect time-out.
    const int left = TimeLeft();
    request.SetTimeouts(std::min(left, QNHTTPRequest::kDefaultConnectTimeoutMs), left);
  }
  if (request.Request(url.c_str())) {
    reply = request.GetResponseText();
  } else {
    reply = "";
    qerr("RStatsClient:SendHTTP(%s) failed", command);
  }
}

// Opens a connection of its own for each command, waits for it, sends the line once and takes the
// first message received as the reply. On a time-out `reply` stays empty.
void RStatsClient::Send(const char* line) {
  if (!IsEnabled()) return;
  reply = "";
  if (LimitReached("Send")) return;
  qlog("RStatsClient:Send(%.20s...)\n", line ? line : "");
  QNClient client(1);
  qdbg("Connecting to server (%s:%d)\n", host.cstr(), port);
  client.Connect(host.cstr(), port, 1);
  QTimer timer;
  timer.Restart();
  bool sent = false;
  for (;;) {
    if (QNMessage* m = client.Receive()) {
      m->Rewind(true);
      char text[kMaxReply];
      m->GetString(text, sizeof text);
      reply = text;
      qdbg("Reply: %s\n", text);
      break;
    }
    if (!sent && client.IsConnected()) {
      qdbg("Connected. Sending command.\n");
      QNMessage out;
      out.Clear(true);
      out.SetReliable();
      out.AddString(line ? line : "");
      client.Send(&out);
      sent = true;
      // Starts the wait anew, so connecting and answering get up to kWaitMs each. The deadline is
      // not extended by this and ends either phase.
      timer.Restart();
    } else if (timer.GetMilliSeconds() > kWaitMs || TimeLeft() == 0) {
      qwarn(sent ? "No reply from server." : "Unable to connect. No response from server.");
      break;
    }
    QSleep(1);
  }
  client.Disconnect();
}

void RStatsClient::GetCustomer(const char* cid, RStatsCustomer* out) {
  if (!IsEnabled() || !out) return;
  if (!cid || !*cid) {
    // An empty id sends no request. The caller's record is left untouched, and `reply` gets a
    // fixed text in place of an older answer.
    reply = "- -";
    return;
  }
  if (flags & USE_HTTP) {
    SendHTTP("getcustomer", ("cid=" + Encode(cid)).c_str());
    QXml xml;
    // The HTTP answer is XML with separate names, while the text answer is taken whole as the
    // first name. An element that is missing gives an empty name.
    xml.Parse(reply.cstr(), static_cast<int>(std::strlen(reply.cstr())));
    const char* first = xml.GetValue("customer.firstname");
    const char* last = xml.GetValue("customer.lastname");
    out->firstName = first ? first : "";
    out->lastName = last ? last : "";
  } else {
    Send((std::string("getcustomer ") + cid).c_str());
    out->firstName = reply;
    out->lastName = "";
  }
  out->cid = cid;
  // Underscores stand for spaces in the first name, so "first_last " ends up as "first last" once
  // the trailing space is trimmed. The last name is trimmed but keeps its underscores.
  std::string f = out->firstName.cstr();
  for (char& c : f)
    if (c == '_') c = ' ';
  out->firstName = f.c_str();
  TrimRight(&out->firstName);
  TrimRight(&out->lastName);
}

void RStatsClient::AddResult(const RStatsResult& r) {
  if (!IsEnabled()) return;
  if (flags & USE_HTTP) {
    const std::string q = "cid=" + Encode(r.cid.cstr()) + "&car=" + Encode(r.car.cstr()) +
                          "&track=" + Encode(r.track.cstr()) + "&competition_id=" +
                          Encode(r.competitionId.cstr()) + "&distance=" + std::to_string(r.distance) +
                          "&bestlap=" + std::to_string(r.bestLap) + "&time_driven=" +
                          std::to_string(r.time) + "&penalty=" + std::to_string(r.penalty) +
                          "&laps=" + std::to_string(r.laps) + "&heat=" + std::to_string(r.heat) +
                          "&level=" + std::to_string(r.level);
    SendHTTP("addraceresult", q.c_str());
    return;
  }
  // The text command carries nine values and leaves out heat and level, which the HTTP query does
  // send. Values are separated by single spaces and not encoded, so they must not contain spaces
  // themselves.
  const std::string line = std::string("race ") + r.cid.cstr() + " " + r.car.cstr() + " " +
                           r.track.cstr() + " " + r.competitionId.cstr() + " " +
                           std::to_string(r.distance) + " " + std::to_string(r.bestLap) + " " +
                           std::to_string(r.time) + " " + std::to_string(r.penalty) + " " +
                           std::to_string(r.laps);
  // The server counts on hearing it more than once.
  for (int i = 0; i < 5; i++)
    Send(line.c_str());
}

void RStatsClient::GetLastRace(const char* cid, RStatsResult* out) {
  if (!out) return;
  // Cleared before the first return, so a disabled link, "FAIL" or a short reply leaves an empty
  // result with the customer id, not the caller's old data.
  out->Clear();
  out->cid = cid ? cid : "";
  if (!IsEnabled()) return;
  if (flags & USE_HTTP)
    SendHTTP("getlastrace", ("cid=" + Encode(cid)).c_str());
  else
    Send((std::string("getlastrace ") + (cid ? cid : "")).c_str());
  if (std::strcmp(reply.cstr(), "FAIL") == 0) return;
  const std::vector<std::string> w = Words(reply.cstr());
  // The first eight words are required, in the order read below. Level and heat may be missing and
  // then become 0.
  if (w.size() < 8) {
    qwarn("RStatsClient:GetLastRace(); response has less than 8 fields (%.200s)", reply.cstr());
    return;
  }
  out->car = w[0].c_str();
  out->track = w[1].c_str();
  out->distance = Number(w[2]);
  out->time = Number(w[3]);
  out->competitionId = w[4].c_str();
  out->penalty = Number(w[5]);
  out->bestLap = Number(w[6]);
  out->laps = Number(w[7]);
  out->level = w.size() > 8 ? Number(w[8]) : 0;
  out->heat = w.size() > 9 ? Number(w[9]) : 0;
}

// Overwrites `reply`, which callers working through an earlier answer have to allow for. Encode
// accepts null, but the text command appends the four values as they are and needs them all
// non-null.
int RStatsClient::GetBestLap(const char* competition, const char* cid, const char* car,
                             const char* track) {
  if (!IsEnabled()) return 0;
  if (flags & USE_HTTP)
    SendHTTP("getbestlap", ("car=" + Encode(car) + "&track=" + Encode(track) + "&competition_id=" +
                            Encode(competition) + "&cid=" + Encode(cid))
                               .c_str());
  else
    Send((std::string("getbestlap ") + competition + " " + cid + " " + car + " " + track).c_str());
  // No lap, a failed request and a reached time limit all come back as 0.
  return Number(reply.cstr());
}

void RStatsClient::GetBestLap(const char* car, const char* track, RStatsResult* out) {
  if (!IsEnabled() || !out) return;
  if (flags & USE_HTTP)
    SendHTTP("getbestlap", ("car=" + Encode(car) + "&track=" + Encode(track)).c_str());
  else
    Send((std::string("getbestlap ") + car + " " + track).c_str());
  const std::vector<std::string> w = Words(reply.cstr());
  // With fewer than two words nothing is written, so the caller's record keeps its earlier lap and
  // customer.
  if (w.size() < 2) return;
  out->bestLap = Number(w[0]);
  out->cid = w[1].c_str();
}

// Works in two passes: the first cuts the reply into rows, the second sends further requests for
// each row. A list of 10 costs 10 more requests over HTTP and 20 over the text link, where the
// names have to be fetched as well.
void RStatsClient::GetBestDistances(int n, const char* competition, const char* car,
                                    const char* track, const char* startDate,
                                    RStatsBestDistances* out) {
  if (!IsEnabled() || !out) return;
  if (n > RStatsBestDistances::kRows) {
    qwarn("RStatsClient:GetBestDistances(); n too large (%d)", n);
    n = RStatsBestDistances::kRows;
  }
  *out = RStatsBestDistances();
  const bool http = (flags & USE_HTTP) != 0;
  if (http) {
    std::string q = "n=" + std::to_string(n) + "&track=" + Encode(track) + "&competition_id=" +
                    Encode(competition);
    if (car && *car) q += "&car=" + Encode(car);
    if (startDate && *startDate) q += "&start_date=" + Encode(startDate);
    SendHTTP("getbestdistances", q.c_str());
  } else {
    std::string line = "getbestdistances " + std::to_string(n) + " " + competition + " " + track;
    if (car && *car) line += std::string(" ") + car;
    if (startDate && *startDate) line += std::string(" ") + startDate;
    Send(line.c_str());
  }
  const std::vector<std::string> w = Words(reply.cstr());
  // An HTTP row has nine words, with both names; a text row has id, distance and time.
  const size_t per = http ? 9 : 3;
  // Incomplete rows are ignored: 20 words over HTTP make 2 rows and the last 2 words are dropped.
  // More rows than asked for are cut, and a negative n counts as 0, which also keeps the index
  // inside the table.
  const int rows = static_cast<int>(std::min(w.size() / per, static_cast<size_t>(n < 0 ? 0 : n)));
  for (int i = 0; i < rows; i++) {
    RStatsBestDistances::Row& r = out->rows[i];
    const std::string* f = &w[static_cast<size_t>(i) * per];
    r.cid = f[0].c_str();
    if (http) {
      r.name = JoinName(NameWord(f[1]), NameWord(f[2])).c_str();
      r.distance = Number(f[3]);
      r.timeDriven = Number(f[4]);
      r.word5 = f[5].c_str();
      r.word6 = f[6].c_str();
      r.word7 = Number(f[7]);
      r.word8 = f[8].c_str();
    } else {
      r.distance = Number(f[1]);
      r.timeDriven = Number(f[2]);
    }
  }
  out->count = rows;
  // The requests in the loop replace `reply`; it is put back afterwards so that it still holds the
  // list itself.
  const std::string keep = reply.cstr();
  for (int i = 0; i < rows; i++) {
    RStatsBestDistances::Row& r = out->rows[i];
    if (!http) {
      RStatsCustomer c;
      GetCustomer(r.cid.cstr(), &c);
      r.name = (std::string(c.firstName.cstr()) + " " + c.lastName.cstr()).c_str();
    }
    r.bestLap = GetBestLap(competition, r.cid.cstr(), car, track);
  }
  reply = keep.c_str();
}

// Like GetBestDistances, but the lap time is already part of each row, so the HTTP form needs no
// second round of requests.
void RStatsClient::GetBestLaps(int n, const char* competition, const char* car, const char* track,
                               const char* startDate, RStatsBestLaps* out) {
  if (!IsEnabled() || !out) return;
  if (n > RStatsBestLaps::kRows) {
    qwarn("RStatsClient:GetBestLaps(); n too large (%d)", n);
    n = RStatsBestLaps::kRows;
  }
  *out = RStatsBestLaps();
  const bool http = (flags & USE_HTTP) != 0;
  if (http) {
    // The query starts with "&n=": the server takes an empty first parameter.
    std::string q = "&n=" + std::to_string(n) + "&track=" + Encode(track) + "&competition_id=" +
                    Encode(competition);
    if (car && *car) q += "&car=" + Encode(car);
    if (startDate && *startDate) q += "&start_date=" + Encode(startDate);
    SendHTTP("getbestlaps", q.c_str());
  } else {
    // Always five values: an empty one leaves two spaces in a row.
    Send(("getbestlaps " + std::to_string(n) + " " + competition + " " + (car ? car : "") + " " +
          track + " " + (startDate ? startDate : ""))
             .c_str());
  }
  const std::vector<std::string> w = Words(reply.cstr());
  // Eight words with both names over HTTP, four without them over the text link. A reply of 12
  // words is therefore one row over HTTP and three over the text link.
  const size_t per = http ? 8 : 4;
  const int rows = static_cast<int>(std::min(w.size() / per, static_cast<size_t>(n < 0 ? 0 : n)));
  for (int i = 0; i < rows; i++) {
    RStatsBestLaps::Row& r = out->rows[i];
    const std::string* f = &w[static_cast<size_t>(i) * per];
    r.cid = f[0].c_str();
    if (http) {
      r.name = JoinName(NameWord(f[1]), NameWord(f[2])).c_str();
      r.bestLap = Number(f[3]);
      r.word4 = f[4].c_str();
      r.word5 = f[5].c_str();
      r.word6 = Number(f[6]);
      r.word7 = f[7].c_str();
    } else {
      r.bestLap = Number(f[1]);
      // The fields are named after their place in the HTTP row. Without the two name words the
      // same values sit two places earlier, so word4 comes from f[2] here.
      r.word4 = f[2].c_str();
      r.word5 = f[3].c_str();
    }
  }
  out->count = rows;
  // Text rows carry ids alone, so each name takes a GetCustomer call. As these overwrite `reply`,
  // the list is saved before and restored after. Once the time limit is reached, the remaining
  // names come back blank but the laps stay.
  if (!http) {
    const std::string keep = reply.cstr();
    for (int i = 0; i < rows; i++) {
      RStatsCustomer c;
      GetCustomer(out->rows[i].cid.cstr(), &c);
      out->rows[i].name = (std::string(c.firstName.cstr()) + " " + c.lastName.cstr()).c_str();
    }
    reply = keep.c_str();
  }
}
