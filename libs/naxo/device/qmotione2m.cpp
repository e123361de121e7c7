/*
 * Drives a motion platform and its wheel over datagrams. SetInput fills the one command block,
 * Update packs and sends it, Receive parses replies into the status, and StateChange logs what
 * changed. The longer sequences, such as GotoEngage, EngageWheel, RecoverMotion and Park, put a
 * command into the block and loop until the status shows the wanted state, so they block the
 * caller, for up to 50 s a step. Enable comes first, since it reads the settings and opens the
 * sockets; Connect then checks that the platform answers.
 */
#include "naxo/device/qmotione2m.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "naxo/core/qcomm.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/net/qnsocket.h"

namespace {

// Pause between two passes of a waiting loop, and so roughly the rate at which commands are
// repeated and replies read.
constexpr int kPassMs = 50;

}  // namespace

QMotionPlatformE2M::QMotionPlatformE2M() {
  command.controlCommand = CMD_STOP + 1;  // Off
  command.channelCmd = CL_RESET;
  wheelTimer.Reset();
}

// Defined here, where QNSocket is a complete type, as the unique_ptr to the viewer socket needs
// for deleting it.
QMotionPlatformE2M::~QMotionPlatformE2M() = default;

// The table is shifted by one because commands start at -1: command 3 takes names[4], "Run".
const char* QMotionPlatformE2M::CommandName(int c) {
  static const char* const names[] = {"<none>", "Stop", "Off", "Ready", "Run", "Reset"};
  return c >= -1 && c <= 4 ? names[c + 1] : "<unknown E2M_MOTION_CMD_xxx>";
}

const char* QMotionPlatformE2M::WheelCommandName(int c) {
  static const char* const names[] = {"Off", "Run", "Reset"};
  return c >= 0 && c <= 2 ? names[c] : "<unknown E2M_CL_CMD_xxx>";
}

// The language matters for state -1 only. A state outside the table is formatted into a static
// buffer, so that result holds until the next such call.
const char* QMotionPlatformE2M::MotionStateName(int s, int language) {
  static const char* const names[] = {"PowerOff",    "Stopped",    "Off",  "MoveBridge", "Initializing",
                                      "Ready",       "Engaged",    "Disengaging", "ForcedDisengaging",
                                      "FDockBridge", "Fail",       "Parking", "Parked"};
  if (s == -1) return language == 1 ? "Inconnue" : "Unknown";
  if (s >= 0 && s <= 12) return names[s];
  static char buffer[64];
  std::snprintf(buffer, sizeof buffer, "<unknown_E2M_MOTION_STATE_%d>", s);
  return buffer;
}

const char* QMotionPlatformE2M::WheelStateName(int s) {
  static const char* const names[] = {"Unknown", "Off", "Initializing", "Running", "Disengaging", "Fail"};
  return s >= -1 && s <= 4 ? names[s + 1] : "<E2M_CL_CHN_STATUS_xxx?>";
}

// Sorts states into 1 for Unknown, Initializing and Disengaging, 2 for ForcedDisengaging and Fail,
// and 0 for the rest.
int QMotionPlatformE2M::StateClass(int s) {
  if (s == 4 || s == 7 || s == -1) return 1;
  if (s == 8 || s == 10) return 2;
  return 0;
}

// Joins the texts of the bits that are set, so 0x5 gives "Ctrl&Model timeout- IOCard problem".
// Other bits are ignored, and a word with just those reads "OK". The joined text lives in a static
// buffer that the next call overwrites; all three texts with separators take 52 of its 96 bytes.
const char* QMotionPlatformE2M::FaultText(int word) {
  static char buffer[96];
  buffer[0] = 0;
  const struct {
    int bit;
    const char* text;
  } faults[] = {{0x1, "Ctrl&Model timeout"}, {0x4, "IOCard problem"}, {0x8, "IOCard not found"}};
  for (const auto& f : faults) {
    if (!(word & f.bit)) continue;
    if (buffer[0]) std::strncat(buffer, "- ", sizeof buffer - std::strlen(buffer) - 1);
    std::strncat(buffer, f.text, sizeof buffer - std::strlen(buffer) - 1);
  }
  return buffer[0] ? buffer : "OK";
}

// Reads the settings and opens the sockets. With "enable" at 0 it clears the flag and leaves the
// other settings as they were.
void QMotionPlatformE2M::Enable(const QInfo* ini, const char* prefix) {
  QMotionKeys k{ini, prefix, {}};
  if (!k.Int("enable", 0)) {
    flags &= ~ENABLED;
    return;
  }
  flags |= ENABLED;
  // Clears the bit as well as setting it, so a second Enable with changed settings leaves no old
  // flag behind.
  auto flag = [&](const char* name, uint32_t bit) { flags = k.Int(name, 0) ? flags | bit : flags & ~bit; };
  flag("debug", DEBUG);
  flag("fake", FAKE);
  seatingMode = k.Int("seating_mode", 1);
  keepResetTime = k.Int("keep_reset_time", 0);
  flag("hack_interlock", HACK_INTERLOCK);
  protocolIn = k.Int("protocol_in", 0);
  protocolOut = k.Int("protocol_out", 0);
  command.systemModelSw = k.Int("system_model_switch", 1);
  scale = k.Float("scale", 1.0f);
  maxAcc = k.Float("max_acc", 1000.0f);
  lockFactor = k.Float("lock_factor", 0);
  maxTorque = k.Float("max_torque", 0);
  mzFactor = k.Float("mz_factor", 0);
  mzPredictionTime = k.Float("mz_prediction_time", 0);
  buildupTime = k.Int("buildup_time", 0);
  throttlerDuration = k.Int("throttler_duration", 0);
  dampingGradient = k.Float("damping_gradient", 0);
  dampingOffset = k.Float("damping_offset", 0.01f);
  command.fwdDamping = dampingOffset;
  frictionSlow = k.Float("friction_slow", 1.0f);
  frictionFast = k.Float("friction_fast", 2.0f);
  frictionCutoff = k.Float("friction_cutoff", 5.0f);
  pvaUsage = k.Int("pva_usage", 0);
  pvaGain[0] = k.Float("pva_yawrate_gain", 0);
  pvaGain[1] = k.Float("pva_lateral_gain", 0);
  pvaGain[2] = k.Float("pva_xa_gain", 0);
  pvaGain[3] = k.Float("pva_ya_gain", 0);
  clMode = k.Int("cl_mode", 1);
  if (clMode > 5) {
    qerr("RCtrlMotionE2M: ecolMode (%d) out of range 0..%d", clMode, 5);
    clMode = 1;
  }
  jamOverride = k.Float("jam_override", 0);
  command.jamOvrd = jamOverride;
  flag("use_wheel_safe_mode", WHEEL_SAFE_MODE);
  flag("force", FORCE);
  flag("enable_motion", MOTION_ENABLED);
  flag("enable_wheel", WHEEL_ENABLED);
  qstring viewerHost;
  k.String("platform_viewer_host", &viewerHost);
  const int viewerPort = k.Int("platform_viewer_port", 0);
  k.String("host", &host);
  port = k.Int("port", 0);
  portRead = k.Int("port_read", 0);
  // Without sockets the platform counts as disabled, so Connect and SetInput return early.
  if (!OpenSockets("MotionE2M", "RMotionE2M", host.cstr(), port, portRead)) {
    flags &= ~ENABLED;
    return;
  }
  if (IsMulticast()) flags |= MULTICAST;
  // The viewer is optional and only written to, so its socket is not bound. If it cannot be opened
  // it is dropped, and the platform works on without it.
  if (viewerPort) {
    viewer = std::make_unique<QNSocket>();
    if (!viewer->Open(viewerPort, QNSocket::kTypeUDP, QNSocket::kFlagNoBind, viewerHost.cstr()))
      viewer.reset();
    else
      viewerAddress = viewer->GetRemote();
  }
}

// The order of the writes is the wire format: each field's place follows from everything written
// before it, the runs of zeros included. A field added or moved here shifts all later ones. The
// counter is only read; Update advances it after sending.
int QMotionPlatformE2M::BuildCommand(uint8_t* out) const {
  QMotionWriter w(out, kCommandSize, false);
  w.I32(1001);
  w.I32(packetCounter);
  // Another protocol gets the kind and the counter and nothing of the block.
  if (protocolOut != 0) return w.Length();
  const QMotionCommand& c = command;
  w.I32(c.controlCommand);
  w.Floats(c.a, 3);
  w.Floats(c.angleA, 3);
  w.Zeros(3);
  w.F32(c.vel);
  w.Zeros(6 + 18 + 18);
  w.I32(c.channelCmd);
  w.I32(c.clMode);
  w.F32(c.forceInput);
  w.F32(c.forceOff);
  w.F32(c.forceGrad);
  w.F32(c.fwdDamping);
  w.F32(c.jamPos);
  w.F32(c.jamOvrd);
  w.F32(c.friction);
  w.I32(c.seatingMode);
  w.I32(c.doorsOpen);
  return w.Length();
}

// Sends the block unless the last send was throttlerDuration ms ago or less, in which case it
// returns false. With a duration of 20 a call after 20 ms is still refused and one after 21 ms
// goes out. A refused command is not lost: it stays in the block for the next call.
bool QMotionPlatformE2M::Update() {
  if (!HasSocket()) return false;
  const int now = clock->NowMs();
  if (everSent && now - lastSendMs <= throttlerDuration) return false;
  lastSendMs = now;
  everSent = true;
  QMotionCommand& c = command;
  // Rises linearly with vel up to the cutoff and stays flat from there. With the default settings,
  // vel 2.5 gives 1 + (2 - 1) * 2.5 / 5 = 1.5, and 5 or more gives 2. With a cutoff of 0 the first
  // branch takes every vel from 0 up, so the division is not reached.
  c.friction = c.vel >= frictionCutoff ? frictionFast
                                       : frictionSlow + (frictionFast - frictionSlow) * c.vel / frictionCutoff;
  if (flags & DEBUG) Print(comm, "RMotionE2M:Update()");
  if (protocolOut != 0) Log("RMotionE2M: send protocol (%d) not supported\n", protocolOut);
  uint8_t packet[kCommandSize];
  const int n = BuildCommand(packet);
  Send(packet, n);
  packetCounter++;
  return true;
}

// Sent directly, not through Update, so it is neither throttled nor counted.
void QMotionPlatformE2M::RequestErrorReport() {
  uint8_t packet[8];
  QMotionWriter w(packet, sizeof packet, false);
  w.I32(100);
  w.I32(3);
  Send(packet, w.Length());
}

// Empties the socket, so the status ends up as the newest datagram left it. Returns whether
// something arrived at all, including datagrams that HandleDatagram ignores.
bool QMotionPlatformE2M::Receive() {
  gotDatagram = false;
  uint8_t data[kMaxDatagram + 1];
  for (;;) {
    const int n = ReadFromPlatform(data, kMaxDatagram);
    if (n <= 0) break;
    gotDatagram = true;
    lastDatagramMs = clock->NowMs();
    HandleDatagram(data, n);
    // Done for each datagram, so that a state which comes and goes within one batch is still
    // logged.
    StateChange();
  }
  return gotDatagram;
}

void QMotionPlatformE2M::HandleDatagram(const uint8_t* data, int length) {
  if (protocolIn != 0) {
    Log("MotionE2M: unsupported protocolIn %d\n", protocolIn);
    return;
  }
  if (length < 4) {
    qwarn("MotionE2M: datagram of %d bytes has no kind; ignored", length);
    return;
  }
  QMotionReader r(data, length, false);
  const int kind = r.I32();
  switch (kind) {
    case 1000:
      // ParseStatus reads a fixed number of bytes without checking, so other lengths are turned
      // away here.
      if (length != kStatusSize) {
        qwarn("MotionE2M: status datagram of %d bytes (expected %d); ignored", length, kStatusSize);
        return;
      }
      ParseStatus(data);
      break;
    case 10:
    case 11: {
      char text[kMaxDatagram];
      // The text arrives without a terminator. The length is at most kMaxDatagram - 4, so the null
      // written after the copy still fits, and strlen then shortens the text if it holds a null of
      // its own.
      int len = length - 4;
      std::memcpy(text, data + 4, len);
      text[len] = 0;
      len = static_cast<int>(std::strlen(text));
      while (len > 0 && (text[len - 1] == '\r' || text[len - 1] == '\n')) text[--len] = 0;
      if (kind == 11) {
        qdbg("E2M error: '%s'", text);
        qwarn("E2M error: '%s'", text);
      } else {
        qdbg("E2M: log pkt: '%s'\n", text);
        qwarn("E2M log: %s", text);
      }
      break;
    }
    // Counts as an answer without a full status: it clears noAck, which is what Connect waits for.
    // The text kinds above leave noAck alone.
    case 20:
      status.motionState = ST_STOPPED;
      status.noAck = 0;
      break;
    default:
      break;
  }
}

// Reads the fields in wire order, so the sequence of these lines must match the datagram. Debug,
// fake and viewer handling come afterwards, because they work on the parsed values.
void QMotionPlatformE2M::ParseStatus(const uint8_t* data) {
  QMotionReader r(data, kStatusSize, false);
  Status& s = status;
  r.Skip(8);
  s.motionState = r.I32();
  for (int& v : s.ints1) v = r.I32();
  s.settled = r.I32();
  for (int& v : s.ints2) v = r.I32();
  for (float& v : s.position) v = r.F32();
  for (float& v : s.velocity) v = r.F32();
  for (float& v : s.acceleration) v = r.F32();
  for (float& v : s.floats) v = r.F32();
  s.wheelState = r.I32();
  s.wheelInt = r.I32();
  s.wheelPosition = r.F32() * 57.29578f;
  for (float& v : s.wheelReading) v = r.F32();
  s.buttons = (r.I32() ? 1 : 0) | (r.I32() ? 2 : 0);
  s.interlock = r.I32();
  s.noAck = 0;
  if (flags & HACK_INTERLOCK) {
    if (flags & DEBUG) Log("Hack interlocks, shifting >>1\n");
    // Shifted as unsigned, so that a set top bit does not spread: 0x6 becomes 0x3. GetSafetyBits
    // sees the shifted value.
    s.interlock = static_cast<int>(static_cast<uint32_t>(s.interlock) >> 1);
  }
  if (flags & DEBUG) Log("E2M interlocks 0x%x\n", s.interlock);
  // Replaces the wheel's readings by sine waves, between 0 and 1 for the two readings and up to
  // 160 either way for the position. This happens on arrival of a status, so fake mode still needs
  // datagrams. The buttons follow bits of the time: at 300 ms bit 0x100 is set and 0x200 is not,
  // so the first is up and the second down.
  if (flags & FAKE) {
    if (!wheelTimerStarted) {
      wheelTimer.Restart();
      wheelTimerStarted = true;
    }
    const int ms = wheelTimer.GetMilliSeconds();
    const float t = static_cast<float>(ms) / 1000.0f;
    s.wheelReading[2] = (std::sin(3 * t) + 1) / 2;
    s.wheelReading[1] = (std::sin(2.13f * t) + 1) / 2;
    s.wheelPosition = 160 * std::sin(1.23f * t);
    s.buttons = ((ms & 0x100) ? 0 : 1) | ((ms & 0x200) ? 0 : 2);
  }
  if (viewer) {
    // In Stopped, Off, MoveBridge, ForcedDisengaging and Fail the viewer gets a fixed height
    // instead of the reported one.
    float heave = s.position[2];
    const int m = s.motionState;
    if (m == 1 || m == 2 || m == 3 || m == 8 || m == 10) heave = -2.015f;
    uint8_t out[12];
    QMotionWriter w(out, sizeof out, false);
    w.F32(-s.position[1]);
    w.F32(-heave);
    w.F32(s.position[0]);
    viewer->Write(reinterpret_cast<const char*>(out), w.Length(), &viewerAddress);
  }
}

// Compares with the states seen last, so a repeated call without a change logs nothing. On a
// failure of motion or wheel it asks for one error report, and asks again only after both have
// been out of Fail.
void QMotionPlatformE2M::StateChange() {
  if (status.motionState != lastMotionState) {
    const int st = status.motionState;
    Log("MotionE2M: state changed to %s [%d]\n", MotionStateName(st), st);
    qlog("MotionE2M: state changed to %s [%d]; Cmd %s", MotionStateName(st), st,
         CommandName(command.controlCommand));
    lastMotionState = st;
    qlog("#motion_state %d", st);
    if (st == ST_FAIL && !failReportRequested) {
      Log("E2M: motion fail; request error report\n");
      RequestErrorReport();
      failReportRequested = true;
    }
  }
  if (status.wheelState != lastWheelState) {
    const int ws = status.wheelState;
    Log("MotE2M: wheel state changed to %s [%d]\n", WheelStateName(ws), ws);
    qlog("MotE2M: wheel state changed to %s [%d]; Cmd %s", WheelStateName(ws), ws,
         WheelCommandName(command.channelCmd));
    lastWheelState = ws;
    if (ws == WS_FAIL && !failReportRequested) {
      Log("E2M: wheel fail; request error report\n");
      RequestErrorReport();
      failReportRequested = true;
    }
  }
  if (failReportRequested && status.motionState != ST_FAIL && status.wheelState != WS_FAIL) {
    Log("E2M: motion & wheel ok; failReportRequested set to false\n");
    failReportRequested = false;
  }
}

void QMotionPlatformE2M::ScaleCues(float f) { command.ScaleCues(f, 0); }

// Takes over the caller's inputs, if a block other than the own one is given, and then applies
// scaling, limits and settings in place. Nothing is sent until Update.
void QMotionPlatformE2M::SetInput(const QMotionCommand* block) {
  if (!IsEnabled()) return;
  QMotionCommand& c = command;
  if (block && block != &c) c.CopyInputs(*block);
  for (float& v : c.angleA) v *= scale;
  // Usage 1 silences the cues and fixes vel at 50; usage 2 clears just six of the pva entries.
  if (pvaUsage == 1) {
    ScaleCues(0);
    c.vel = 50;
  } else if (pvaUsage == 2) {
    for (int i : {3, 4, 5, 15, 16, 17}) c.pva[i] = 0;
  }
  if (!(flags & MOTION_PASSES)) ScaleCues(0);
  // std::clamp needs the lower bound not to exceed the upper, so maxAcc must not be negative; the
  // same goes for maxTorque below.
  for (float& v : c.a) v = std::clamp(v, -maxAcc, maxAcc);
  c.channelCmd = CL_RUN;
  // Every bit of both masks has to be set; a single missing one leaves the wheel without force.
  if ((flags & (FORCE_PASSES | WHEEL_ENABLED)) != (FORCE_PASSES | WHEEL_ENABLED)) c.forceInput = 0;
  // The factor is applied before the limit, so the result stays within maxTorque: input 30 with
  // factor 0.5 and limit 10 gives 15, cut to 10. Both settings default to 0, which means no force
  // until they are configured.
  c.forceInput = std::clamp(mzFactor * c.forceInput, -maxTorque, maxTorque);
  // These come from the settings and members, overriding whatever the caller's block carried.
  c.jamOvrd = jamOverride;
  c.seatingMode = seatingMode;
  c.doorsOpen = doorsOpen;
}

// Inputs 1 and 2 take the readings crosswise, 2 and 1. Input 0 uses the wheel position in mode 1
// and the first reading in other modes; the mode is the configured one, not the one EngageWheel
// puts into the block.
float QMotionPlatformE2M::GetWheelInput(int n) const {
  switch (n) {
    case 0:
      return clMode == 1 ? lockFactor * status.wheelPosition * 0.001f : lockFactor * status.wheelReading[0];
    case 1:
      return status.wheelReading[2];
    case 2:
      return status.wheelReading[1];
    case 3:
      return status.wheelFloat;
    default:
      return 0;
  }
}

// Translates the interlock word into another bit layout. Either bit of 0x30 gives 0x20000, and the
// last mask collects all bits not named before it, so no set bit goes unreported. For example,
// 0x21 gives 0x2000 | 0x20000 = 0x22000. A motion failure is added whatever the protocol.
int32_t QMotionPlatformE2M::GetSafetyBits() const {
  int32_t bits = 0;
  if (protocolIn == 0) {
    const uint32_t w = static_cast<uint32_t>(status.interlock);
    if (w & 0x1) bits |= 0x2000;
    if (w & 0x2) bits |= 0x8000;
    if (w & 0x4) bits |= 0x10000;
    if (w & 0x40) bits |= 0x80;
    if (w & 0x80) bits |= 0x1000;
    if (w & 0x30) bits |= 0x20000;
    if (w & 0xFFFFFF08u) bits |= 0x40;
  }
  if (status.motionState == ST_FAIL) bits |= 0x10;
  return bits;
}

void QMotionPlatformE2M::SetHeaveTest(bool on, float amplitude, float frequency) {
  flags = on ? flags | HEAVE_TEST : flags & ~HEAVE_TEST;
  heaveAmplitude = amplitude;
  heaveFrequency = frequency;
}

// Repeats the block and reads replies until done, which gets the elapsed ms, returns true or the
// time is up. The test comes before Update, so success ends the wait without another send. Callers
// that ignore the result look at the status afterwards.
template <class Done>
bool QMotionPlatformE2M::Wait(int limitMs, Done done) {
  const int start = clock->NowMs();
  while (clock->NowMs() - start < limitMs) {
    Progress();
    Receive();
    // Receive has already logged what came in by datagram; this call catches states that a done
    // function or a caller wrote into the status itself.
    StateChange();
    if (done(clock->NowMs() - start)) return true;
    Update();
    clock->SleepMs(kPassMs);
  }
  return false;
}

bool QMotionPlatformE2M::MayMove(const char* what) const {
  if (flags & ALLOWED_TO_MOVE) return true;
  // The name is compared as well as logged, so the callers' strings have to match it exactly.
  qlog("QMotionPlatformE2M:%s Not allowed to move, skipping %s.", what,
       std::strcmp(what, "GotoEngageMotion()") == 0 ? "Engage" : "RecoverMotion");
  return false;
}

bool QMotionPlatformE2M::Connect() {
  if (!IsEnabled()) return false;
  if (flags & FORCE) {
    qlog("MotionE2M: forced connect.");
    flags |= CONNECTED;
    return true;
  }
  Log("MotionE2M: connecting.\n");
  command.controlCommand = CMD_STOP;
  // Waits out the throttle, and clearing everSent lifts it too, so the Stop command is sure to be
  // sent now.
  clock->SleepMs(throttlerDuration + 10);
  everSent = false;
  Update();
  // Marks the acknowledgement as missing. A status or a kind 20 datagram resets it to 0; if other
  // datagrams arrive alone, the platform has answered but not accepted this host.
  status.noAck = -1;
  bool answered = false, acked = false;
  const int start = clock->NowMs();
  while (clock->NowMs() - start < 2000) {
    Progress();
    if (Receive()) {
      answered = true;
      acked = status.noAck != -1;
      break;
    }
    // On multicast the command is repeated in each pass, otherwise it is sent just once.
    if (flags & MULTICAST) Update();
    clock->SleepMs(kPassMs);
  }
  if (answered && acked) {
    qlog("MotionE2M responded. Assuming connected.");
    flags |= CONNECTED;
    return true;
  }
  if (answered)
    qwarn("No ACK received from MotionE2M; other host connected already?");
  else
    qwarn("Timeout in response from MotionE2M; check hardware/ip/port");
  // A failed connect disables the platform, so trying again takes another Enable.
  flags &= ~ENABLED;
  return false;
}

// Only drops the flag. Nothing is sent and the sockets stay open, so stopping the platform comes
// before this.
bool QMotionPlatformE2M::Disconnect() {
  if (!IsConnected() || !IsEnabled()) return false;
  flags &= ~CONNECTED;
  return true;
}

bool QMotionPlatformE2M::Engage() {
  // Set first, because EngageWheel chooses its wheel mode by it. The result is true whatever the
  // two steps achieve; the status tells the outcome.
  mode = 3;
  GotoEngage(false);
  EngageWheel();
  return true;
}

bool QMotionPlatformE2M::GotoEngage(bool toStopped) {
  if (!Active()) return false;
  if (!MayMove("GotoEngageMotion()")) return false;
  qdbg("QMotionPlatformE2M::GotoEngage()\n");
  bool triedRecovery = false;
  // Runs at most twice. A failure on the way from Stopped to Off restarts the loop, which then
  // finds an unexpected state and calls RecoverMotion; triedRecovery bars another restart.
  for (;;) {
    const int st = status.motionState;
    bool hold = st == ST_STOPPED;
    if (st != ST_POWEROFF && st != ST_OFF && st != ST_STOPPED) {
      Log("MotionE2M: unexpected state %s", MotionStateName(st));
      Log("MotionE2M: recovering from Fail/NONFAIL or bad state");
      RecoverMotion();
      triedRecovery = true;
      hold = status.motionState == ST_STOPPED;
    }
    // The platform has to leave Stopped through Off before it is told to run.
    if (hold) {
      Log("MotionE2M: go into OFF mode\n");
      command.controlCommand = CMD_OFF;
      bool restart = false;
      Wait(50000, [&](int) {
        const int s = status.motionState;
        if (!triedRecovery && (s == ST_FAIL || s == 8)) restart = true;
        return restart || s == ST_OFF;
      });
      if (restart) continue;
      if (status.motionState != ST_OFF) {
        qwarn("MotionE2M: can't get out of Stopped state (into Off)");
        return false;
      }
    }
    break;
  }
  if (toStopped) {
    command.controlCommand = CMD_OFF;
    // The result is ignored, since the check below accepts Stopped as well as Off.
    Wait(50000, [&](int) { return status.motionState == ST_OFF; });
    const int st = status.motionState;
    if (st != ST_STOPPED && st != ST_OFF) {
      qwarn("MotionE2M/M: can't get into DISENGAGED state (from %s [%d])", MotionStateName(st), st);
      return false;
    }
    Log("MotionE2M: disengaged OK.\n");
    command.controlCommand = CMD_STOP;
    if (!Wait(50000, [&](int) { return status.motionState == ST_STOPPED; })) {
      qwarn("MotionE2M/M: can't get into STOPPED (from %s [%d])", MotionStateName(status.motionState),
            status.motionState);
      return false;
    }
    Log("MotionE2M: Stopped OK.\n");
    return true;
  }
  Log("MotionE2M: switch to ENGAGE\n");
  command.controlCommand = CMD_RUN;
  bool emergency = false;
  Wait(50000, [&](int) {
    if (status.emergency) emergency = true;
    return emergency || status.motionState == ST_ENGAGED || status.motionState == ST_FAIL;
  });
  // A press is remembered even if it ended during the wait, but the return value depends on the
  // state alone.
  if (emergency) qwarn("MotionE2M/M; emergency button pressed.");
  if (status.motionState == ST_ENGAGED) {
    Log("MotionE2M: engaged, all OK.\n");
    return true;
  }
  qwarn("MotionE2M/M: can't get into ENGAGED state (from %s [%d])", MotionStateName(status.motionState),
        status.motionState);
  return false;
}

bool QMotionPlatformE2M::EngageWheel() {
  if (!WheelActive()) return false;
  command.channelCmd = CL_RESET;
  // Clears the forces before the wheel comes up, so it does not start with the last ones.
  command.ZeroForces();
  Update();
  Log("MotionE2M/W: Resetting, please await calibration\n");
  // Forgets the old state, so that a Fail from before the reset is not mistaken for the answer to
  // it.
  status.wheelState = WS_UNKNOWN;
  const int start = clock->NowMs();
  while (clock->NowMs() - start < 15000) {
    Progress();
    if (Receive() && status.wheelState != WS_FAIL) {
      // The reset is held for at least keepResetTime ms, even if the wheel reports a good state
      // earlier.
      if (clock->NowMs() - start >= keepResetTime) break;
      Log("MotionE2M/W: holding on to RESET...");
    }
    clock->SleepMs(kPassMs);
    Update();
  }
  if (status.wheelState == WS_FAIL) qwarn("MotionE2M/W: timeout resetting out of FAIL mode");
  // Mode 2, set by GotoSafeMode, takes wheel mode 5; otherwise mode 1 is used. A reset that timed
  // out does not stop the attempt.
  if (mode == 2) {
    Log((flags & WHEEL_SAFE_MODE) ? "MotionE2M/W: Switching to safe mode\n"
                                  : "MotionE2M/W: Switching to menu mode (not really safe)\n");
    command.channelCmd = CL_RUN;
    command.clMode = 5;
  } else {
    Log("MotionE2M/W: Engaging\n");
    command.channelCmd = CL_RUN;
    command.clMode = 1;
  }
  Update();
  Wait(50000, [&](int) { return status.wheelState == WS_RUNNING || status.wheelState == WS_FAIL; });
  if (status.wheelState == WS_RUNNING) {
    Log("MotionE2M/W: wheel engaged ok.\n");
    return true;
  }
  qwarn("MotionE2M/W: timeout going to normal (engage) mode");
  return false;
}

bool QMotionPlatformE2M::GotoSafeMode() {
  Log((flags & WHEEL_SAFE_MODE) ? "MotionE2M/W: goto safe mode.\n" : "MotionE2M/W: goto initial mode.\n");
  command.vel = 0;
  mode = 2;
  // RecoverMotion also returns true when motion is not active, so the wheel alone can still be
  // engaged.
  if (!RecoverMotion() || status.motionState == ST_FAIL) return false;
  progressArg = 1;
  EngageWheel();
  progressArg = 0;
  return true;
}

bool QMotionPlatformE2M::Disengage() {
  command.ZeroForces();
  DisengageMotion();
  DisengageWheel();
  return true;
}

bool QMotionPlatformE2M::DisengageMotion() {
  if ((flags & (MOTION_ENABLED | ENABLED)) != (MOTION_ENABLED | ENABLED)) return false;
  if (flags & FORCE) {
    status.motionState = ST_STOPPED;
    return true;
  }
  if (status.motionState != ST_STOPPED) {
    Log("MotionE2M: switch to STOP\n");
    command.controlCommand = CMD_STOP;
    if (flags & WHEEL_SAFE_MODE) command.channelCmd = CL_RUN;
    Update();
    // Restarts the silence count at the command. Otherwise a gap before this call could count as 5
    // s without a response.
    lastDatagramMs = clock->NowMs();
    Wait(50000, [&](int) {
      if (status.motionState == ST_STOPPED) return true;
      // Gives up on silence rather than on the full limit: if the last datagram comes after 3 s,
      // the wait ends at about 8 s with Fail assumed.
      if (clock->NowMs() - lastDatagramMs >= 5000) {
        Log("MotionE2M: no response, assuming Fail mode\n");
        status.motionState = ST_FAIL;
      }
      if (status.motionState == ST_FAIL) {
        Log("MotionE2M: in FAIL; no point in disengaging\n");
        return true;
      }
      return false;
    });
  }
  if (status.motionState != ST_STOPPED) {
    qwarn("MotionE2M: can't get into STOPPED state (state=%s [%d])", MotionStateName(status.motionState),
          status.motionState);
    return false;
  }
  return true;
}

bool QMotionPlatformE2M::DisengageWheel() {
  if (!WheelActive()) return false;
  Log("MotionE2M/W: disengaging.\n");
  command.ZeroForces();
  command.channelCmd = CL_OFF;
  Update();
  bool failed = false;
  Wait(5000, [&](int) {
    if (status.wheelState == WS_FAIL) {
      Log("MotionE2M/W: wheel was in FAIL mode\n");
      failed = true;
    }
    return failed || status.wheelState == WS_OFF;
  });
  if (status.wheelState != WS_OFF) {
    qwarn("MotionE2M/W: timeout going to OFF mode");
    return false;
  }
  Log("MotionE2M/W: device disengaged.\n");
  return true;
}

// Does not wait for the platform. If the throttle holds the packet back, the Stop command goes out
// with the next Update.
bool QMotionPlatformE2M::SendDisengage() {
  if (!(flags & ALLOWED_TO_MOVE)) {
    qlog("QMotionPlatformE2M:SendDisengage() Not allowed to move, skipping DisEngage.");
    return false;
  }
  command.controlCommand = CMD_STOP;
  Update();
  return true;
}

// Brings the platform from an unknown or failed state to a settled rest, trying the mildest step
// first: Stop for 2 s, then Reset, Off and Settle. Not being allowed to move is a failure, while
// inactive motion needs no recovery and succeeds.
bool QMotionPlatformE2M::RecoverMotion() {
  qlog("QMotionPlatformE2M:RecoverMotion()");
  if (!MayMove("RecoverMotion()")) return false;
  if (!Active()) return true;
  const int savedSeating = seatingMode, savedChannel = command.channelCmd;
  // Both are changed because SetInput copies the member into the block and would undo a change
  // made there alone.
  seatingMode = 1;
  command.seatingMode = 1;
  command.doorsOpen = 3;
  // Each exit from here on has to go through this, or the seating, channel and door values of the
  // recovery would stay in force.
  auto finish = [&](bool ok) {
    seatingMode = savedSeating;
    command.seatingMode = savedSeating;
    command.channelCmd = savedChannel;
    if (ok)
      Log("Recover motion succesful\n");
    else
      command.controlCommand = CMD_STOP;
    command.doorsOpen = 1;
    return ok;
  };
  auto settledStill = [&] {
    return status.settled && (status.motionState == ST_STOPPED || status.motionState == ST_OFF);
  };
  command.controlCommand = CMD_STOP;
  Update();
  if (Wait(2000, [&](int) { return settledStill(); })) return finish(true);
  Log("Phase1: RESET\n");
  command.controlCommand = CMD_RESET;
  command.channelCmd = CL_RESET;
  Wait(50000, [&](int elapsed) {
    // An emergency signal during the first 2 s does not end the wait.
    if (elapsed >= 2000 && status.emergency) {
      qlog("RecoverMotion: emergency button still depressed?");
      return true;
    }
    return status.motionState == ST_STOPPED || status.motionState == ST_OFF;
  });
  if (status.motionState != ST_STOPPED && status.motionState != ST_OFF) {
    qwarn("QMotionPlatformE2M: can't get out of Fail/NonFail/bad state (into Stopped(Hold))/RecoverMotion");
    return finish(false);
  }
  Log("Phase1: RESET ok\n");
  clock->SleepMs(3000);
  if (status.settled) {
    Log("Motion settled; skipping Off/Ready/Stop\n");
    return finish(true);
  }
  Log("Phase2: OFF\n");
  command.controlCommand = CMD_OFF;
  // A timeout is not yet a failure here; the check for Off after the Settle phase decides.
  Wait(50000, [&](int) { return status.motionState == ST_OFF || status.motionState == ST_FAIL; });
  if (status.motionState == ST_FAIL) {
    qwarn("MotionE2M/Recover: Off phase failed; motion in Fail; interlocks open?");
    return finish(false);
  }
  if (status.motionState == ST_OFF) {
    Log("Phase2: OFF ok\n");
    clock->SleepMs(3000);
  }
  Log("Phase3: SETTLE\n");
  command.controlCommand = 6;
  Wait(50000, [&](int) { return status.settled != 0 || status.motionState == ST_FAIL; });
  if (status.motionState == ST_FAIL) {
    qwarn("MotionE2M/Recover: SETTLE phase failed; motion in Fail; interlocks open?");
    return finish(false);
  }
  if (status.motionState == ST_OFF) {
    Log("Phase3: SETTLE ok\n");
    return finish(true);
  }
  qwarn("QMotionPlatformE2M/Recover: can't get into Off state");
  return finish(false);
}

bool QMotionPlatformE2M::Park() {
  qlog("QMotionPlatformE2M:Park()");
  if (!(flags & ALLOWED_TO_MOVE)) {
    qlog("QMotionPlatformE2M:Park() Not allowed to move, skipping Park.");
    // Being barred from moving counts as success for parking, unlike in RecoverMotion, which is
    // why it is tested first.
    return true;
  }
  if (!RecoverMotion()) return false;
  if (!Active()) return true;
  const int saved = seatingMode;
  // RecoverMotion has put its own values back by now, so they are set again for parking.
  seatingMode = 1;
  command.seatingMode = 1;
  command.doorsOpen = 3;
  auto finish = [&](bool ok) {
    seatingMode = saved;
    command.seatingMode = saved;
    if (!ok) command.controlCommand = CMD_STOP;
    command.doorsOpen = 1;
    return ok;
  };
  Log("Park phase1: OFF\n");
  command.controlCommand = CMD_OFF;
  Wait(50000, [&](int) { return status.motionState == ST_OFF || status.motionState == ST_FAIL; });
  if (status.motionState == ST_FAIL) qwarn("MotionE2M/Park: Off phase failed; motion in Fail; interlocks open?");
  if (status.motionState != ST_OFF) {
    qwarn("QMotionPlatformE2M/Park: can't get into Off state");
    return finish(false);
  }
  Log("Park phase1: OFF ok\n");
  clock->SleepMs(3000);
  Log("Park phase2: PARK\n");
  command.controlCommand = 5;
  Wait(50000, [&](int) { return status.motionState == ST_PARKED || status.motionState == ST_FAIL; });
  if (status.motionState == ST_FAIL) qwarn("MotionE2M/Park: park failed; motion in Fail; interlocks open?");
  if (status.motionState != ST_PARKED) {
    qwarn("MotionE2M/Park: can't get into PARKED state");
    return finish(false);
  }
  Log("Park phase2: PARK ok\n");
  clock->SleepMs(3000);
  Log("Park succesful\n");
  // On success the park command stays in the block, so later updates keep asking for it; on
  // failure it is replaced by Stop.
  return finish(true);
}

void QMotionPlatformE2M::Print(QComm* channel, const char* title) const {
  if (!channel) return;
  const QMotionCommand& c = command;
  channel->Printf("%s: acc=(%.3f, %.3f, %.3f), angAcc=(%.3f, %.3f, %.3f)\n", title, c.a[0], c.a[1], c.a[2],
                  c.angleA[0], c.angleA[1], c.angleA[2]);
  channel->Printf("   roll=%.3f, pitch=%.3f, sysModelSw=%d\n", c.roll, c.pitch, c.systemModelSw);
  channel->Printf("  chnCmd %d, clMode %d\n", c.channelCmd, c.clMode);
}

void QMotionPlatformE2M::Dump() {
  FILE* f = QMotionDumpFile();
  // Without a dump file nothing is written. The file is left open here.
  if (!f) return;
  std::fprintf(f, "--- Dump ---\n");
  command.Dump(f);
}
