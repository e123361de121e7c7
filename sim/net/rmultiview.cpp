/*
 * Carries the master's race settings, car list and per-frame states to the slave screens, and the
 * slaves' requests back. Create makes the process either a master holding a server or a slave
 * holding a client, and the two sides then use different methods. The master's senders fill one
 * shared message object, so each message must be sent before the next is built. HandleServer is
 * the master's pump: it filters slaves by address, collects their ready reports for
 * AllClientsReady and brings a late slave up to date. The free functions pack and decode the
 * larger messages without needing a link, and their byte counts and field order must match on both
 * sides.
 */
#include "sim/net/rmultiview.h"

#include <arpa/inet.h>
#include <enet/enet.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/net/qnclient.h"
#include "naxo/net/qnmessage.h"
#include "naxo/net/qnserver.h"
#include "sim/console/rscriptmanager.h"
#include "sim/net/rmessage.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.14159265f;
// Pack and decode share this limit: the packer stops at 50 cars and the decoder refuses a count
// above it, so both ends must change together.
constexpr int kMaxCars = 50;
// Header and id, time, camera (13 floats, method), time of day, two counts.
constexpr int kFixedBytes = 4 + 1 + 4 + 10 * 4 + 1 + 3 * 4 + 4 + 1 + 1;
// Lap time, flags, position, rotation and four wheel floats: 4 + 4 + 12 + 16 + 16 = 52 bytes. The
// decoder recognises a ghost by this size alone, since no flag for it is sent.
constexpr int kGhostBytes = 4 + 4 + 3 * 4 + 4 * 4 + 4 * 4;
// The flash and fade floats that close every state.
constexpr int kTailBytes = 8;

// Id, ten floats and the flags byte make 45 bytes; each wheel adds three floats and a heading
// byte, 13 in all. A four-wheeled car takes 45 + 52 = 97 bytes. Any field added to the car loops
// must be counted here too.
int CarBytes(int wheels) {
  return 4 + 10 * 4 + 1 + 13 * wheels;
}

// The steady clock does not jump when the system time is changed, so the ready wait keeps its
// length. Only differences between two readings mean anything.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool Finite(const float* v, int n) {
  for (int i = 0; i < n; i++)
    if (!std::isfinite(v[i])) return false;
  return true;
}

void Floats(QNMessage* m, const float* v, int n) {
  for (int i = 0; i < n; i++) m->AddFloat(v[i]);
}
void ReadFloats(QNMessage* m, float* v, int n) {
  for (int i = 0; i < n; i++) v[i] = m->GetFloat();
}

}  // namespace

bool RMultiviewAllLoopback(const std::vector<unsigned>& addresses) {
  for (unsigned a : addresses)
    if ((ntohl(a) >> 24) != 127) return false;
  return true;
}

// A null list gives an empty result, and runs of spaces count as one separator. Names go through
// the resolver, so a slow lookup holds up the caller.
std::vector<unsigned> RMultiviewParseAddresses(const char* list) {
  std::vector<unsigned> out;
  std::string s = list ? list : "";
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') i++;
    size_t j = s.find(' ', i);
    if (j == std::string::npos) j = s.size();
    if (j > i) {
      const std::string word = s.substr(i, j - i);
      ENetAddress a{};
      if (enet_address_set_host(&a, word.c_str()) == 0)
        out.push_back(a.host);
      else
        qwarn("Slave address '%s' unknown", word.c_str());
    }
    // Continues at the space that ended the word, which the inner loop skips next; after the last
    // word this is the end of the string and stops the loop.
    i = j;
  }
  return out;
}

namespace {

// A value the ini can hold as it stands: no control characters, none of
// the ini's own syntax.
bool PlainValue(const std::string& v) {
  // The unsigned type matters: as signed chars, bytes from 0x80 up would be negative, fall below
  // 0x20 and be refused, and with them accented names.
  for (unsigned char c : v)
    if (c < 0x20 || c == 0x7f || c == '{' || c == '}' || c == '~') return false;
  return true;
}

// The whole text must be consumed, so "12" and "1e3" pass while "12abc", "5 " and "inf" do not.
// Empty text is refused here; the caller skips empty values before asking.
bool StrictNumber(const std::string& v) {
  if (v.empty()) return false;
  char* end = nullptr;
  const double d = std::strtod(v.c_str(), &end);
  return end && *end == 0 && std::isfinite(d);
}

// The name is checked before it is joined, because joining an absolute path would discard dir
// altogether. With the error_code overload a failed lookup counts as not installed instead of
// throwing.
bool InstalledFolder(const std::string& name, const char* dir) {
  if (!RMessage::IsSafeName(name.c_str())) return false;
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path(dir) / name, ec);
}

}  // namespace

// Only the values travel, so position alone ties a value to its key. RMultiviewSetRaceSettings
// also checks by index: 0 and 1 must be folders, 2 a folder or empty, and 3 to 17 numbers or
// empty.
const char* const kRaceSettingsKeys[18] = {
    "race.car",           "race.track",           "race.ai_car",          "race.event_type",
    "race.competition",   "race.competition_id",  "race.racing_class",    "race.ranking",
    "race.laps",          "race.max_time_race",   "race.qualify_laps",    "race.qualify_time",
    "race.qualify_ranking", "race.expected_cars", "fx.sun.time_of_day",   "fx.sun.fast_time_factor",
    "fx.sun.auto_time_of_day", "fx.sun.day_night_ramp"};

// Angles outside a quarter turn either way wrap instead of clamping: pi gives 382.5, cut to 382,
// and is sent as 126.
unsigned char RMultiviewHeadingByte(float angle) {
  const float v = (angle + kHalfPi) / kPi * 255.0f;
  // A non-finite angle is sent as straight ahead, and the cast below never sees a value it cannot
  // convert.
  if (!std::isfinite(v)) return 127;
  // Truncated toward zero and kept modulo 256, as the peers expect.
  const long long t = static_cast<long long>(std::fmod(static_cast<double>(v), 65536.0));
  return static_cast<unsigned char>(t & 0xff);
}

// One step is pi/255, about 0.0123 radians. Straight ahead does not survive exactly: 0 is sent as
// 127 and comes back as about -0.006.
float RMultiviewHeadingAngle(unsigned char b) {
  return -kHalfPi + kPi * static_cast<float>(b) / 255.0f;
}

// Unlike the other builders here, this one does not mark the message reliable: a lost state is
// replaced by the next frame's.
int RMultiviewPackState(const RMultiviewState& s, QNMessage* m) {
  m->Clear(true);
  m->AddChar(static_cast<char>(kMvState));
  m->AddInt(s.time);
  if (std::isnan(s.from[0])) {
    qerr("RMultiview:SendState(); vf->x NaN");
    m->Clear(true);
    return -1;
  }
  Floats(m, s.from, 3);
  Floats(m, s.to, 3);
  Floats(m, s.up, 3);
  m->AddFloat(s.fov);
  m->AddChar(static_cast<char>(s.method));
  Floats(m, s.angles, 3);
  m->AddInt(s.timeOfDay);
  // Only whole cars that fit with the tail; the count says how many.
  int room = QNMessage::kPayloadSize - kFixedBytes - kTailBytes - (s.hasGhost ? kGhostBytes : 0);
  // Cars are taken from the front and the first one that cannot go ends the list, even if a later,
  // smaller one would fit. What is sent is thus a prefix of s.cars, and indices such as focus keep
  // their meaning.
  int n = 0;
  for (const RMultiviewCar& c : s.cars) {
    if (n >= kMaxCars || c.wheels < 0 || c.wheels > RMultiviewCar::kMaxWheels) break;
    if (CarBytes(c.wheels) > room) break;
    room -= CarBytes(c.wheels);
    n++;
  }
  if (n < static_cast<int>(s.cars.size()))
    qwarn("RMultiview:SendState(); %d of %d cars fit the state", n, static_cast<int>(s.cars.size()));
  m->AddChar(static_cast<char>(n));
  // A focus car that was cut off falls back to car 0, because the decoder refuses a focus at or
  // past the count.
  m->AddChar(static_cast<char>(s.focus < n ? s.focus : 0));
  for (int i = 0; i < n; i++) {
    const RMultiviewCar& c = s.cars[static_cast<size_t>(i)];
    m->AddInt(c.id);
    Floats(m, c.pos, 3);
    Floats(m, c.rot, 4);
    Floats(m, c.vel, 3);
    Floats(m, c.spin, c.wheels);
    for (int w = 0; w < c.wheels; w++) m->AddChar(static_cast<char>(RMultiviewHeadingByte(c.heading[w])));
    Floats(m, c.rotVel, c.wheels);
    m->AddChar(static_cast<char>(c.flags));
    Floats(m, c.suspension, c.wheels);
  }
  if (s.hasGhost) {
    m->AddInt(s.ghost.lapTime);
    m->AddInt(s.ghost.flags);
    Floats(m, s.ghost.pos, 3);
    Floats(m, s.ghost.rot, 4);
    Floats(m, s.ghost.wheel, 4);
  }
  m->AddFloat(s.flash);
  m->AddFloat(s.fade);
  return n;
}

// The output is filled while reading, so after kBad it holds a partial mix. The ghost fields are
// written only when a ghost was sent; otherwise they keep their old content and hasGhost is false.
RMultiviewDecode RMultiviewDecodeState(QNMessage* m, int (*wheelsOf)(void*, int), void* ctx,
                                       RMultiviewState* s) {
  // The caller has already read past the 4 header bytes and the id, hence the 5 taken off: 68 - 5
  // + 8 = 71 bytes is the shortest state, one without cars or ghost.
  if (m->GetRemaining() < kFixedBytes - 5 + kTailBytes) return RMultiviewDecode::kBad;
  s->time = m->GetInt();
  ReadFloats(m, s->from, 3);
  ReadFloats(m, s->to, 3);
  ReadFloats(m, s->up, 3);
  s->fov = m->GetFloat();
  s->method = static_cast<unsigned char>(m->GetChar());
  ReadFloats(m, s->angles, 3);
  s->timeOfDay = m->GetInt();
  const int n = static_cast<unsigned char>(m->GetChar());
  s->focus = static_cast<unsigned char>(m->GetChar());
  // The focus must index a car that was sent, or be 0 when there are none.
  if (n > kMaxCars || (n > 0 && s->focus >= n) || (n == 0 && s->focus != 0))
    return RMultiviewDecode::kBad;
  if (!Finite(s->from, 3) || !Finite(s->to, 3) || !Finite(s->up, 3) || !std::isfinite(s->fov) ||
      !Finite(s->angles, 3))
    return RMultiviewDecode::kBad;
  s->cars.clear();
  for (int i = 0; i < n; i++) {
    // Room for a car without wheels plus the tail, 53 bytes, is required before the id is read;
    // the exact size is known only once the id has given the wheel count.
    if (m->GetRemaining() < CarBytes(0) + kTailBytes) return RMultiviewDecode::kBad;
    RMultiviewCar c;
    c.id = m->GetInt();
    // The wheel count is not in the message, so it comes from the reader's own car. Without it the
    // start of the next car cannot be found, which is why an unknown id ends the decoding.
    const int w = wheelsOf ? wheelsOf(ctx, c.id) : -1;
    if (w < 0) {
      // The unknown car is added with only its id filled in, so the caller finds the missing id in
      // the last element of cars.
      s->cars.push_back(c);
      return RMultiviewDecode::kUnknownCar;
    }
    // The limit keeps the reads inside the fixed wheel arrays. The 4 bytes taken off are the id,
    // already consumed.
    if (w > RMultiviewCar::kMaxWheels || m->GetRemaining() < CarBytes(w) - 4 + kTailBytes)
      return RMultiviewDecode::kBad;
    c.wheels = w;
    ReadFloats(m, c.pos, 3);
    ReadFloats(m, c.rot, 4);
    ReadFloats(m, c.vel, 3);
    ReadFloats(m, c.spin, w);
    for (int k = 0; k < w; k++) c.heading[k] = RMultiviewHeadingAngle(static_cast<unsigned char>(m->GetChar()));
    ReadFloats(m, c.rotVel, w);
    c.flags = static_cast<unsigned char>(m->GetChar());
    ReadFloats(m, c.suspension, w);
    if (!Finite(c.pos, 3) || !Finite(c.rot, 4) || !Finite(c.vel, 3) || !Finite(c.spin, w) ||
        !Finite(c.rotVel, w) || !Finite(c.suspension, w))
      return RMultiviewDecode::kBad;
    s->cars.push_back(c);
  }
  // What remains decides the tail: the two closing floats, with or without
  // the ghost before them.
  const int rest = m->GetRemaining();
  // 60 bytes left means ghost and tail, 8 means tail alone. This also catches wheel counts that
  // differ between the machines: if the last car was written with 6 wheels and read with 4, 26
  // bytes too many remain.
  if (rest == kGhostBytes + kTailBytes) {
    s->hasGhost = true;
    s->ghost.lapTime = m->GetInt();
    s->ghost.flags = m->GetInt();
    ReadFloats(m, s->ghost.pos, 3);
    ReadFloats(m, s->ghost.rot, 4);
    ReadFloats(m, s->ghost.wheel, 4);
    if (!Finite(s->ghost.pos, 3) || !Finite(s->ghost.rot, 4) || !Finite(s->ghost.wheel, 4))
      return RMultiviewDecode::kBad;
  } else if (rest == kTailBytes) {
    s->hasGhost = false;
  } else {
    return RMultiviewDecode::kBad;
  }
  s->flash = m->GetFloat();
  s->fade = m->GetFloat();
  if (m->IsBad() || !std::isfinite(s->flash) || !std::isfinite(s->fade)) return RMultiviewDecode::kBad;
  return RMultiviewDecode::kOk;
}

// A null ini still gives a complete message of 18 empty strings, which the receiver refuses
// because car and track may not be empty.
void RMultiviewPackRaceSettings(const QInfo* ini, QNMessage* m) {
  m->Clear(true);
  m->SetReliable();
  m->AddChar(static_cast<char>(kMvRaceSettings));
  for (const char* key : kRaceSettingsKeys) {
    qstring v;
    if (ini) ini->GetString(key, &v, "");
    m->AddString(v.cstr());
  }
}

bool RMultiviewSetRaceSettings(QNMessage* m, QInfo* ini, const char* carsDir, const char* tracksDir) {
  // Values are collected here first, and the ini is touched only after the last check has passed;
  // this is what makes the update all or nothing.
  std::string values[18];
  for (int i = 0; i < 18; i++) {
    qstring v;
    if (m->GetRemaining() < 2) {
      qwarn("MV/AJ: SetRaceSettings; message too short");
      return false;
    }
    m->GetString(v);
    values[i] = v.cstr();
    if (m->IsBad() || !PlainValue(values[i])) {
      qwarn("MV/AJ: SetRaceSettings; %s refused (not a plain value)", kRaceSettingsKeys[i]);
      return false;
    }
  }
  if (!InstalledFolder(values[0], carsDir) || !InstalledFolder(values[1], tracksDir) ||
      (!values[2].empty() && !InstalledFolder(values[2], carsDir))) {
    qwarn("MV/AJ: SetRaceSettings; car or track is not installed");
    return false;
  }
  // Numbers from race.event_type on; an empty value is a missing key.
  for (int i = 3; i < 18; i++)
    if (!values[i].empty() && !StrictNumber(values[i])) {
      qwarn("MV/AJ: SetRaceSettings; %s is not a number", kRaceSettingsKeys[i]);
      return false;
    }
  for (int i = 0; i < 18; i++) ini->SetString(kRaceSettingsKeys[i], values[i].c_str());
  // A tree without a path has no file behind it and is changed in memory only.
  if (ini->GetPath() && ini->GetPath()[0]) ini->Write();
  qlog("MV/AJ: SetRaceSettings; car=%s, track=%s, ai_car=%s, expcars=%d", values[0].c_str(),
       values[1].c_str(), values[2].c_str(), ini->GetInt("race.expected_cars", 0));
  return true;
}

RMultiview::RMultiview() : message(std::make_unique<QNMessage>()) {}

RMultiview::~RMultiview() {
  Destroy();
}

// With both ends gone, Create can build a link again; while either exists it changes nothing.
void RMultiview::Destroy() {
  server.reset();
  client.reset();
}

// An existing link is kept and reported as success, so new ini settings take effect only after
// Destroy. A null ini gives a master on the default port.
bool RMultiview::Create(const QInfo* ini) {
  qdbg("RMultiview:Create()\n");
  if (server || client) {
    qwarn("RMultiview:Create(); client already exists");
    return true;
  }
  if (!message) message = std::make_unique<QNMessage>();
  port = ini ? ini->GetInt("multiview.port", kDefaultPort) : kDefaultPort;
  if (ini && ini->GetInt("multiview.slave", 0) != 0) {
    char host[256];
    ini->GetHost("multiview.master", host, "");
    qdbg("Multiview: we are client; client to master %s:%d\n", host, port);
    client = std::make_unique<QNClient>(1);
    // Bits of flags: 1 track, 2 time of day, 4 render mirror, 8 double mirror (only together with
    // 4), 0x10 stereo test. They are set on a slave only.
    flags = 0;
    if (ini->GetInt("multiview.track", 0)) flags |= 1;
    if (ini->GetInt("multiview.use_tod", 0)) flags |= 2;
    offsetX = ini->GetInt("multiview.offset_x", 0);
    angleFactor = ini->GetFloat("multiview.angle_factor", 1);
    aspectFactor = ini->GetFloat("multiview.aspect_factor", 1);
    projectLeft = ini->GetFloat("multiview.project_left", 0);
    projectRight = ini->GetFloat("multiview.project_right", 1);
    flags &= ~8;
    if (ini->GetBool("multiview.render_mirror", false)) {
      flags |= 4;
      if (ini->GetBool("multiview.double_mirror", false)) flags |= 8;
      if (!ini->GetBool("mirrors.texture.enable", false))
        qerr("multiview.render_mirror=1 uses mirror texture. Set mirrors.texture.enable to 1!");
    }
    eyeOffset = ini->GetFloat("multiview.eye_offset", 0);
    focusDistance = ini->GetFloat("multiview.focus_distance", 50);
    if (ini->GetBool("multiview.stereo_test", false)) flags |= 0x10;
    return true;
  }
  qdbg("Multiview: we are the master/server\n");
  qstring list;
  if (ini) ini->GetString("multiview.slaves", &list, "127.0.0.1");
  // Must be filled before the server is made: the list decides whether it listens on loopback
  // only, and AllowedSlave checks every later peer against it.
  allowedSlaves = RMultiviewParseAddresses(list.cstr());
  readyTimeoutMs = ini ? ini->GetInt("multiview.ready_timeout", 10000) : 10000;
  server = std::make_unique<QNServer>(kMaxSlaves);
  if (!server->Create(port, kMaxSlaves, RMultiviewAllLoopback(allowedSlaves))) {
    // Clearing the pointer makes HasServer false and lets a later Create try again.
    server.reset();
    qerr("Multiview: can't create server on port %d. Check firewall settings, or are you running "
         "Tovik twice?",
         port);
    return false;
  }
  return true;
}

// Makes the client if needed. Where the ini asks for a master, Create leaves no client and this
// returns without connecting. Success here only means the attempt has begun; IsClientConnected
// tells when the link is up.
void RMultiview::Connect(const QInfo* ini) {
  if (!client) Create(ini);
  if (!client) return;
  char host[256];
  if (ini) ini->GetHost("multiview.master", host, "");
  else host[0] = 0;
  if (host[0] && client->Connect(host, port, 1))
    qlog("RMultiview: attempting connection to %s:%d\n", host, port);
  else
    qwarn("RMultiview: can't connect to server");
}

bool RMultiview::IsClientConnected() const {
  return client && client->IsConnected();
}

QNMessage* RMultiview::Receive() {
  // The client holds one peer, its own connection to the configured master:
  // nothing else reaches it.
  return client ? client->Receive() : nullptr;
}

int RMultiview::GetSlaveCount() const {
  return server ? server->GetClientCount() : 0;
}

// Compares the address alone, not the port, so several slaves may run on one configured machine. A
// client no longer in the server's list is not allowed. The server must exist.
bool RMultiview::AllowedSlave(int clientId) const {
  const int index = server->FindClient(clientId);
  if (index < 0) return false;
  const unsigned ip = server->GetClient(index).address.GetIP();
  for (unsigned a : allowedSlaves)
    if (a == ip) return true;
  return false;
}

void RMultiview::SendToAll(bool flush) {
  server->Send(message.get(), -1);
  // START and BREAK leave at once: the clients share the server's one ENet host.
  if (flush && server->GetClientCount() > 0 && server->GetClient(0).peer)
    enet_host_flush(server->GetClient(0).peer->host);
}

void RMultiview::SendCommand(int type) {
  message->Clear(true);
  message->SetReliable();
  message->AddChar(static_cast<char>(type));
  SendToAll(true);
}

// Returns from the method it is used in, so it fits only void methods. After it, server can be
// used without a further check.
#define MV_MASTER_ONLY(name)                                                         \
  if (!server) {                                                                     \
    qerr("%s: should not be called on client/slave machine (internal)", name);       \
    return;                                                                          \
  }

void RMultiview::SendStart() {
  MV_MASTER_ONLY("RMultiview::SendStart");
  SendCommand(kMvStart);
}

void RMultiview::SendBreak() {
  MV_MASTER_ONLY("RMultiview::SendBreak");
  SendCommand(kMvBreak);
}

void RMultiview::SendQuit() {
  MV_MASTER_ONLY("RMultiview::SendQuit");
  SendCommand(kMvQuit);
}

void RMultiview::SendScript(const char* text) {
  MV_MASTER_ONLY("RMultiview:SendScript");
  message->Clear(true);
  message->SetReliable();
  message->AddChar(static_cast<char>(kMvScript));
  message->AddString(text ? text : "");
  SendToAll(false);
}

void RMultiview::SendRaceSettings(const QInfo* ini) {
  MV_MASTER_ONLY("RMultiview::SendRaceSettings");
  RMultiviewPackRaceSettings(ini, message.get());
  // Three copies go out on each call. RMultiviewSetRaceSettings just stores the same values again
  // for a repeat, and a receiver must keep tolerating that.
  for (int i = 0; i < 3; i++) server->Send(message.get(), -1);
}

// A clientId of -1 reaches every slave; a slave id, such as the one onCarsRequest receives, sends
// to that slave alone. A null or empty driver is replaced by a placeholder.
void RMultiview::SendNewCar(int grid, bool ghost, const char* carName, int id, const char* driver,
                            int clientId) {
  MV_MASTER_ONLY("RMultiview::SendNewCar");
  message->Clear(true);
  message->SetReliable();
  message->AddChar(static_cast<char>(kMvNewCar));
  message->AddChar(static_cast<char>(grid));
  message->AddBool(ghost);
  message->AddString(carName ? carName : "");
  message->AddInt(id);
  message->AddString(driver && driver[0] ? driver : "<no_mv_driver>");
  server->Send(message.get(), clientId);
}

void RMultiview::SendSharedVariables(RScriptManager* scripts) {
  MV_MASTER_ONLY("RMultiview::SendSharedVarStackListServer");
  if (!scripts) return;
  message->Clear(true);
  message->SetReliable();
  message->AddChar(static_cast<char>(kMvSharedVariables));
  // Stopping here leaves a half-built message behind, which does no harm because every builder
  // clears it first.
  if (!scripts->PackSharedVariables(message.get(), true)) return;
  SendToAll(false);
}

void RMultiview::SendRemoveCar(int id, const char* carName) {
  MV_MASTER_ONLY("RMultiview::SendRemoveCar");
  message->Clear(true);
  message->SetReliable();
  message->AddChar(static_cast<char>(kMvRemoveCar));
  message->AddInt(id);
  message->AddString(carName ? carName : "");
  SendToAll(false);
}

void RMultiview::SendState(const RMultiviewState& state) {
  if (!server || server->GetClientCount() == 0) return;
  if (RMultiviewPackState(state, message.get()) < 0) return;
  server->Send(message.get(), -1);
}

// Messages are drained before an event is looked at, and at most one event is taken per call, none
// when a message is returned. It therefore has to be called regularly. A returned message has been
// read past its type byte.
QNMessage* RMultiview::HandleServer(const QInfo* ini, bool raceLoaded,
                                    void (*onCarsRequest)(void*, int, int), void* ctx) {
  if (!server) return nullptr;
  while (QNMessage* m = server->Receive()) {
    const int id = m->GetClientId();
    if (!AllowedSlave(id)) continue;  // a foreign peer, dropped at its connect event
    m->Rewind(true);
    if (m->GetRemaining() < 1) continue;
    const int type = static_cast<unsigned char>(m->GetChar());
    if (type == kMvReady) {
      qdbg("MV srv: client %d says MSG_READY\n", id);
      // A set, so a slave that reports twice still counts once.
      readyClients.insert(id);
    } else if (type == kMvCarsRequest) {
      if (m->GetRemaining() < 1) continue;
      const int n = static_cast<unsigned char>(m->GetChar());
      if (onCarsRequest) onCarsRequest(ctx, id, n);
    } else {
      return m;
    }
  }
  const QNEvent* e = server->GetEventQueue()->Get();
  if (!e) return nullptr;
  if (e->type == QNEvent::kConnect) {
    if (!AllowedSlave(e->clientId)) {
      const int index = server->FindClient(e->clientId);
      qwarn("Multiview: client %d from %s is not a configured slave; dropped", e->clientId,
            index >= 0 ? server->GetClient(index).address.ToString() : "?");
      if (index >= 0 && server->GetClient(index).peer)
        enet_peer_disconnect_now(server->GetClient(index).peer, 0);
      // Must be done by hand, since ENet raises no disconnect event for enet_peer_disconnect_now.
      // It comes last because the peer is reached through the client's entry.
      server->RemoveClient(e->clientId);
      return nullptr;
    }
    qdbg("Multiview: Client %d connected\n", e->clientId);
    if (raceLoaded) {
      // The settings go before START so that the slave loads the right race. Both are sent to
      // every connected slave, not just the new one.
      SendRaceSettings(ini);
      SendStart();
    }
  } else if (e->type == QNEvent::kDisconnect) {
    // A slave that left is no longer waited for, nor counted as ready.
    readyClients.erase(e->clientId);
  }
  return nullptr;
}

// With no slaves connected the master is ready at once. One unreported slave holds it back until
// the timeout; a timeout of 0 or less waits without limit.
bool RMultiview::AllClientsReady(int sceneCars, int expectedCars) {
  if (!server) return sceneCars >= expectedCars;
  bool all = true;
  for (int i = 0; i < server->GetClientCount(); i++)
    if (!readyClients.count(server->GetClient(i).clientId)) all = false;
  if (all) return true;
  if (readyTimeoutMs > 0 && NowMs() - readyClearedAt > readyTimeoutMs) {
    qwarn("Multiview: slaves not ready after %d ms; the race goes on without them", readyTimeoutMs);
    return true;
  }
  return false;
}

// Call this before each wait. It also starts the timeout, which would otherwise be measured from
// an earlier wait or from the clock's own zero.
void RMultiview::ClearReadyClients() {
  readyClients.clear();
  readyClearedAt = NowMs();
}

void RMultiview::SendCarsRequest(int carCount) {
  if (!client) {
    qerr("%s: should not be called on client/slave machine (internal)", "RMultiview:SendCarsRequest");
    return;
  }
  QNMessage m;
  m.Clear(true);
  m.SetReliable();
  m.AddChar(static_cast<char>(kMvCarsRequest));
  // The count travels as one byte and HandleServer reads it unsigned, so it must lie within 0 to
  // 255.
  m.AddChar(static_cast<char>(carCount));
  client->Send(&m);
}

void RMultiview::SendReady() {
  if (!client) {
    qerr("%s: should not be called on client/slave machine (internal)", "RMultiview:SendReady");
    return;
  }
  qdbg("RMV:SendReady()\n");
  QNMessage m;
  m.Clear(true);
  m.SetReliable();
  m.AddChar(static_cast<char>(kMvReady));
  client->Send(&m);
}

// Moves the eye by e along the side vector and the target by a smaller share, so that both eyes'
// lines of sight cross at distance f. With the eye at the origin, target (0,0,10), up (0,1,0), e
// 0.1 and f 50, side is (-1,0,0): eye x becomes -0.1 and target x -0.08, and that line is back at
// x 0 at z 50. The caller's up vector is normalised in place.
void tvStereoOffset(float eye[3], float target[3], float up[3], float e, float f) {
  float ul = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
  if (ul > 0)
    for (int i = 0; i < 3; i++) up[i] /= ul;
  const float d[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
  const float dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  float side[3] = {d[1] * up[2] - d[2] * up[1], d[2] * up[0] - d[0] * up[2], d[0] * up[1] - d[1] * up[0]};
  const float sl = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
  // When up is zero or parallel to the view there is no sideways direction; side becomes zero and
  // the camera stays where it is.
  for (float& v : side) v = sl < 0.00001f ? 0.0f : v / sl;
  for (int i = 0; i < 3; i++) eye[i] += side[i] * e;
  // With f at 0 the division is skipped and the target stays put, so the eyes converge on the
  // target itself.
  if (dist >= 0.00001f && f != 0)
    for (int i = 0; i < 3; i++) target[i] += side[i] * e * (1 - dist / f);
}
