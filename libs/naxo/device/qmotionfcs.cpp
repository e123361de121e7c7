/*
 * Drives a motion platform and its control-loading wheel by exchanging big packets of commands and
 * status in one of several numbered protocols. SetInput fills the shared command block,
 * BuildPacket lays it out for protocolOut, and RecvPacket decodes replies by protocolIn into the
 * shared status, translating foreign state numbers into one common set. The blocking sequences set
 * a command, then resend it while polling until the status shows the wanted state or time runs
 * out. Enable has to succeed before the sequences do anything, and Connect should come before
 * engaging; a failed connection clears ENABLED and so shuts the later sequences off.
 */
#include "naxo/device/qmotionfcs.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "naxo/core/qcomm.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"

namespace {

// Writes 24 bytes: six 16-bit words, the 32-bit dataLength at offset 12, two single bytes, a
// 16-bit version and the 32-bit msgCount. ReadHeader mirrors this order, and BuildPacket patches
// offset 12 directly, so a change of layout has to be made in all three places.
void WriteHeader(QMotionWriter& w, const QMotionPlatformFCS::Header& h) {
  w.U16(h.dstProcess);
  w.U16(h.dstObject);
  w.U16(h.srcProcess);
  w.U16(h.srcObject);
  w.U16(h.msgType);
  w.U16(h.objectType);
  w.U32(h.dataLength);
  w.U8(h.info);
  w.U8(h.waitForACK);
  w.U16(h.version);
  w.U32(h.msgCount);
}

QMotionPlatformFCS::Header ReadHeader(QMotionReader& r) {
  QMotionPlatformFCS::Header h;
  h.dstProcess = r.U16();
  h.dstObject = r.U16();
  h.srcProcess = r.U16();
  h.srcObject = r.U16();
  h.msgType = r.U16();
  h.objectType = r.U16();
  h.dataLength = r.U32();
  h.info = r.U8();
  h.waitForACK = r.U8();
  h.version = r.U16();
  h.msgCount = r.U32();
  return h;
}

// The 17 cue floats in their wire order.
void Cues(QMotionWriter& w, const QMotionCommand& c, bool zeroAngular = false) {
  w.Floats(c.a, 3);
  // The three floats are still sent, as zeros, so everything after them keeps its offset.
  if (zeroAngular)
    w.Zeros(3);
  else
    w.Floats(c.angleA, 3);
  w.Floats(c.buffetA, 3);
  w.F32(c.groundFlightSwitch);
  w.F32(c.vel);
  w.F32(c.roll);
  w.F32(c.pitch);
  w.Floats(c.vehiclePQRb, 3);
  w.F32(c.terrSlopeRoll);
}

// Bytes of the body each receive variant reads (a shorter datagram is refused).
int BodySize(int protocolIn) {
  // The sizes exclude the header; HandleDatagram adds it when there is one. For protocol 10 the
  // body is 8 skipped bytes, two words and six more words: 8 + 8 + 24 = 40. A case added to
  // ReadBody needs its size here too, since -1 makes HandleDatagram drop the datagram before
  // decoding.
  switch (protocolIn) {
    case 0: return 32;
    case 1: return 8;
    case 2: return 97;
    case 3: return 20;
    case 4:
    case 9: return 60;
    case 6: return 132;
    case 7: return 28;
    case 8: return 120;
    case 10: return 40;
    default: return -1;
  }
}

// Searches in order and returns the first match. Callers choose what a missing entry means:
// passing v itself lets unknown numbers through unchanged, while a value outside the table's
// results, such as -100, lets the caller detect them.
int MapValue(int v, std::initializer_list<std::pair<int, int>> table, int otherwise) {
  for (const auto& [from, to] : table)
    if (v == from) return to;
  return otherwise;
}

}  // namespace

QMotionPlatformFCS::QMotionPlatformFCS() {
  // Until the first SetInput, packets carry a disengage command, plain gravity as the vertical cue
  // and channel command 10, the one EngageWheel uses for its reset.
  command.controlCommand = CMD_DISENGAGE;
  command.a[2] = -9.8065f;
  command.channelCmd = 10;
  (void)unusedTen;
}

QMotionPlatformFCS::~QMotionPlatformFCS() = default;

const char* QMotionPlatformFCS::CommandName(int c) {
  static const char* const names[] = {"<none>",  "EndOfTraining",           "Disengage",
                                      "ReadyForTraining", "Engage",         "Hold",
                                      "Reset",   "ReleaseEndOfTrainingHold", "HardEndOfTrainingHold", "Break"};
  // The table begins with the name for -1, hence the shift by one: command 3 reads names[4],
  // "Engage".
  return c >= -1 && c <= 8 ? names[c + 1] : "<unknown ECUE_MCOM_xxx>";
}

const char* QMotionPlatformFCS::StateName(int s, int language) {
  static const char* const names[] = {"EndOfTraining", "Fail", "NonFail", "ForcedDisengaging", "Preparing",
                                      "Initializing", "ReadyForTraining", "Engaged", "Holding", "Disengaging",
                                      "Disengaged", "EndOfTrainingHold", "RampGoesUp",
                                      "RampGoesDown/RampToSafePos", "RampToIngressPos", "Booting", "Resetting",
                                      "Mech brake test", "Mech buffer test"};
  if (s == -1) return language == 1 ? "Inconnue" : "Unknown";
  if (s >= 0 && s <= 18) return names[s];
  // Unknown states share one static buffer, so the returned text lasts only until the next unknown
  // state is named. Copy it if two are needed at the same time.
  static char buffer[64];
  std::snprintf(buffer, sizeof buffer, "<unknown_Ecue_State_%d>", s);
  return buffer;
}

// Grades a state: 2 for Fail and ForcedDisengaging, 1 for NonFail, Holding, the states of passage
// and the unknown -1, and 0 for the rest. Numbers outside the list also come out as 0.
int QMotionPlatformFCS::StateClass(int s) {
  if (s == 1 || s == 3) return 2;
  switch (s) {
    case 2: case 4: case 5: case 8: case 9: case 12: case 13: case 14: case -1:
      return 1;
    default:
      return 0;
  }
}

void QMotionPlatformFCS::Enable(const QInfo* ini, const char* prefix) {
  QMotionKeys k{ini, prefix, {}};
  if (!k.Int("enable", 0)) {
    flags &= ~ENABLED;
    return;
  }
  flags |= ENABLED;
  // Sets or clears the bit to follow the setting, so calling Enable again with a flag turned off
  // removes it rather than leaving the earlier value.
  auto flag = [&](const char* name, uint32_t bit) { flags = k.Int(name, 0) ? flags | bit : flags & ~bit; };
  flag("debug", DEBUG);
  keepResetTime = k.Int("keep_reset_time", 0);
  protocolIn = k.Int("protocol_in", 4);
  protocolOut = k.Int("protocol_out", 4);
  command.systemModelSw = k.Int("system_model_switch", 1);
  scale = k.Float("scale", 1.0f);
  maxAcc = k.Float("max_acc", 1000.0f);
  lockFactor = k.Float("lock_factor", 0);
  maxTorque = k.Float("max_torque", 0);
  mzFactor = k.Float("mz_factor", 0);
  mzPredictionTime = k.Float("mz_prediction_time", 0);
  buildupTime = k.Int("buildup_time", 0);
  dampingGradient = k.Float("damping_gradient", 0);
  dampingOffset = k.Float("damping_offset", 0.01f);
  command.fwdDamping = dampingOffset;
  pvaUsage = k.Int("pva_usage", 0);
  pvaGain[0] = k.Float("pva_yawrate_gain", 0);
  pvaGain[1] = k.Float("pva_lateral_gain", 0);
  pvaGain[2] = k.Float("pva_xa_gain", 0);
  pvaGain[3] = k.Float("pva_ya_gain", 0);
  ecolMode = k.Int("ecol_mode", 0);
  if (ecolMode > 1) {
    qerr("RCtrlMotionFCS: ecolMode (%d) out of range 0..%d", ecolMode, 1);
    ecolMode = 0;
  }
  jamOverride = k.Float("jam_override", 0);
  flag("use_wheel_safe_mode", WHEEL_SAFE_MODE);
  flag("force", FORCE);
  flag("enable_motion", MOTION_ENABLED);
  flag("enable_wheel", WHEEL_ENABLED);
  k.String("host", &host);
  port = k.Int("port", 0);
  portRead = k.Int("port_read", 0);
  // The sockets are opened last because host and both ports must be read first. On failure ENABLED
  // is taken back, so SetInput, Connect and the engage sequences refuse to run.
  if (!OpenSockets("MotionFCS", "RMotionFCS", host.cstr(), port, portRead)) {
    flags &= ~ENABLED;
    return;
  }
  if (IsMulticast()) flags |= MULTICAST;
}

// Safe mode wins over ecolMode: with mode 2 and WHEEL_SAFE_MODE set the answer is 9 even if
// ecolMode is 1. EngageWheel waits for the status belonging to each command, 4 for 9, 6 for 6 and
// 1 for 1, so the two choices have to be changed together.
int QMotionPlatformFCS::RunningChannelCommand() const {
  if (mode == 2 && (flags & WHEEL_SAFE_MODE)) return 9;
  return ecolMode == 1 ? 6 : 1;
}

// Takes a snapshot of the counter, and packets built afterwards carry that same msgCount until the
// next call. If packetCounter is 40 here and a sequence sends ten packets, all ten say 40, and the
// next PrepareHeader picks up 50.
void QMotionPlatformFCS::PrepareHeader() { headerCount = static_cast<uint32_t>(packetCounter); }

// Lays out the current command for protocolOut and returns the bytes used; out must have room for
// kMaxPacket bytes. In multicast the body goes out without a header. An unsupported protocol adds
// no body, so the length is then just the header's, or 0 in multicast.
int QMotionPlatformFCS::BuildPacket(uint8_t* out) {
  const bool withHeader = !(flags & MULTICAST);
  QMotionWriter w(out, kMaxPacket, true);
  Header h;
  h.srcProcess = 1;
  h.objectType = 1;
  h.msgCount = headerCount;
  if (withHeader) WriteHeader(w, h);  // dataLength is written below, once known
  const int bodyStart = w.Length();
  const QMotionCommand& c = command;
  switch (protocolOut) {
    case 0:
      w.I32(c.channelCmd);
      w.F32(c.forceInput), w.F32(c.forceOff), w.F32(c.forceGrad), w.F32(c.vel);
      break;
    case 1:
      w.I32(c.controlCommand);
      w.Floats(c.a, 3), w.Floats(c.angleA, 3), w.Floats(c.buffetA, 3);
      w.F32(c.vel), w.F32(c.roll), w.F32(c.pitch);
      break;
    case 2:
      w.I32(c.channelCmd);
      w.F32(c.forceInput), w.F32(c.forceOff), w.F32(c.forceGrad), w.F32(c.vel), w.Zeros(2);
      w.I32(0);
      w.Zeros(6);
      w.I32(c.systemModelSw);
      // Two further blocks with the same 60-byte size as the first: 4 + 12 + 16 + 24 + 4. The body
      // is therefore 180 bytes, and the zero runs must keep their counts for the blocks to stay
      // aligned.
      for (int r = 0; r < 2; r++) {
        w.I32(c.channelCmd);
        w.Zeros(3);
        w.F32(c.vel), w.F32(c.rpm), w.F32(c.clutch), w.F32(static_cast<float>(c.maxGear));
        w.Zeros(6);
        w.I32(c.systemModelSw);
      }
      break;
    case 3:
      w.I32(c.controlCommand);
      w.Floats(c.a, 3), w.Floats(c.angleA, 3), w.Floats(c.buffetA, 3);
      w.F32(c.vel), w.F32(c.roll), w.F32(c.pitch);
      w.I32(c.systemModelSw);
      w.Floats(c.vehiclePQRb, 3);
      w.F32(c.terrSlopeRoll), w.F32(c.groundFlightSwitch);
      w.Zeros(5);
      break;
    case 4:
    case 5:
      w.I32(c.controlCommand);
      Cues(w, c);
      w.I32(c.systemModelSw);
      // The only difference between 4 and 5. The 18 floats add 72 bytes, taking the body from 96
      // to 168 and moving the channel command and the forces back by as much.
      if (protocolOut == 5) w.Floats(c.pva, 18);
      w.I32(c.channelCmd);
      w.F32(c.forceInput), w.F32(c.forceOff), w.F32(c.forceGrad), w.F32(c.fwdDamping);
      break;
    case 6:
    case 8:
      w.I32(c.controlCommand);
      Cues(w, c, protocolOut == 8);
      w.I32(c.systemModelSw);
      w.Floats(c.pva, 18);
      w.I32(c.channelCmd);
      w.F32(c.forceInput), w.F32(c.forceOff), w.F32(c.forceGrad), w.F32(c.fwdDamping);
      w.F32(c.jamPos), w.F32(c.jamOvrd);
      w.Zeros(2);
      break;
    case 7: {
      int cmd = c.controlCommand;
      // This protocol passes on just engage (3), reset (5) and release (6). End of training and
      // disengage both become 0, which is why GotoEngage asks for end of training and waits for
      // ST_HOLD here.
      if (cmd == 0 || cmd == 1) {
        cmd = 0;
      } else if (cmd != 3 && cmd != 5 && cmd != 6) {
        qerr("QMotionPlatformFCS:SendPacket(); no conversion for controlCmd %d\n", cmd);
        cmd = 0;
      }
      w.I32(cmd);
      w.F32(c.roll), w.F32(c.pitch);
      break;
    }
    case 10: {
      w.I32(sequenceCounter);
      // Renumbers the commands for this protocol: engage 3 goes out as 4, reset 5 as 6 and release
      // 6 as 2. A command missing from the table yields -1 and is replaced by 0, so an unknown
      // number is not sent on.
      int cmd = MapValue(c.controlCommand, {{1, 1}, {3, 4}, {5, 6}, {6, 2}, {0, 0}}, -1);
      if (cmd < 0) {
        qwarn("QMotionPlatformFCS::SendPacket(); controlCommand %d unknown; sending StateOff(0)", c.controlCommand);
        cmd = 0;
      }
      w.I32(cmd);
      w.I32(c.systemModelSw);
      break;
    }
    default:
      Log("RMotionFCS: send protocol (%d) not supported\n", protocolOut);
      break;
  }
  const int length = w.Length();
  // dataLength counts the body alone, so bodyStart is subtracted: a 96-byte body makes a 120-byte
  // packet whose length field holds 96.
  if (withHeader) {
    QMotionWriter lengthField(out + 12, 4, true);
    lengthField.U32(static_cast<uint32_t>(length - bodyStart));
  }
  return length;
}

void QMotionPlatformFCS::Dump() {
  FILE* f = QMotionDumpFile();
  if (!f) return;
  Header h;
  h.srcProcess = 1;
  h.objectType = 1;
  h.dataLength = 188;
  h.msgCount = headerCount;
  std::fprintf(f,
               "hdr: dataLen=%x, dstObj=%x, dstProc=%x, info=%x, msgCount=%x, msgType=%x, objectType=%x\n"
               "srcObject=%x, srcProc=%x, version=%x, waitForACK=%x\n",
               static_cast<unsigned>(h.dataLength), h.dstObject, h.dstProcess, h.info,
               static_cast<unsigned>(h.msgCount), h.msgType, h.objectType, h.srcObject, h.srcProcess, h.version,
               h.waitForACK);
  command.Dump(f);
}

bool QMotionPlatformFCS::SendPacket() {
  if (!HasSocket()) return false;
  if (flags & DEBUG) {
    const QMotionCommand& c = command;
    comm->Printf("%s: acc=(%.3f, %.3f, %.3f), angAcc=(%.3f, %.3f, %.3f)\n", "RMotionFCS:SendPacket()", c.a[0],
                 c.a[1], c.a[2], c.angleA[0], c.angleA[1], c.angleA[2]);
    comm->Printf("   roll=%.3f, pitch=%.3f, sysModelSw=%d\n", c.roll, c.pitch, c.systemModelSw);
  }
  uint8_t packet[kMaxPacket];
  const int n = BuildPacket(packet);
  Send(packet, n);
  // Advances after the send, so the number just built into the packet is the one used up. Protocol
  // 10 is the only one that carries this counter; packetCounter moves for every protocol.
  if (protocolOut == 10) sequenceCounter++;
  packetCounter++;
  return true;
}

// Used for connecting (9, 1) and disconnecting (7, 2). msgCount is fixed at 1 instead of coming
// from headerCount, and IsAcknowledge expects that same 1 in the reply.
void QMotionPlatformFCS::SendHeaderOnly(uint16_t msgType, uint16_t objectType) {
  uint8_t packet[kHeaderSize];
  QMotionWriter w(packet, sizeof packet, true);
  Header h;
  h.srcProcess = 1;
  h.msgType = msgType;
  h.objectType = objectType;
  h.msgCount = 1;
  WriteHeader(w, h);
  Send(packet, w.Length());
}

// Accepts only an exact match. dstProcess 1 is the number our own headers give as srcProcess, so
// the reply has to be addressed back to us; one differing field makes HandleDatagram record a
// refusal.
bool QMotionPlatformFCS::IsAcknowledge(const Header& h) {
  return h.dstProcess == 1 && h.dstObject == 0 && h.srcObject == 0 && h.msgType == 3 && h.dataLength == 0 &&
         h.info == 0 && h.waitForACK == 0 && h.msgCount == 1;
}

// Drains the socket, so status ends up holding the newest datagram and old ones do not pile up
// between polls. StateChange runs after each one, so a state that lasted for a single datagram is
// still logged. The arrival time feeds the silence check in DisengageMotion.
bool QMotionPlatformFCS::RecvPacket() {
  bool any = false;
  uint8_t data[kMaxDatagram + 1];
  for (;;) {
    const int n = ReadFromPlatform(data, kMaxDatagram);
    if (n <= 0) break;
    any = true;
    lastDatagramMs = clock->NowMs();
    HandleDatagram(data, n);
    StateChange();
  }
  return any;
}

void QMotionPlatformFCS::HandleDatagram(const uint8_t* data, int length) {
  // A datagram of exactly header size is taken as a reply to a header-only message and leaves the
  // rest of the status alone. Its outcome goes into replyWord, 0 for an acknowledge and -1
  // otherwise, which is what Connect looks at.
  if (length == kHeaderSize) {
    QMotionReader r(data, length, true);
    const Header h = ReadHeader(r);
    qdbg("dstProcess=%d, obj %d, srcProc=%d, obj=%d\n", h.dstProcess, h.dstObject, h.srcProcess, h.srcObject);
    qdbg("msgType=%d, objtype=%d\n", h.msgType, h.objectType);
    qdbg("dataLength=%d,info=%d, waitForACK=%d\n", static_cast<int>(h.dataLength), h.info, h.waitForACK);
    qdbg("version %d, msgCount=%d\n", h.version, static_cast<int>(h.msgCount));
    if (IsAcknowledge(h)) {
      status.replyWord = 0;
      qlog("QMotionPlatformFCS: ACK recv'd. Connection ok.");
    } else {
      status.replyWord = -1;
    }
    return;
  }
  const int skip = (flags & MULTICAST) ? 0 : kHeaderSize;
  const int need = BodySize(protocolIn);
  if (need < 0) {
    Log("MotionFCS: unsupported protocolIn %d\n", protocolIn);
    return;
  }
  // The body is read only when the datagram holds all of it.
  if (length < skip + need) {
    qwarn("MotionFCS: status datagram of %d bytes is too short for protocol %d (%d); ignored", length, protocolIn,
          skip + need);
    return;
  }
  if (skip) {
    QMotionReader r(data, length, true);
    status.header = ReadHeader(r);
  }
  ReadBody(data + skip, length - skip);
  if (flags & DEBUG) {
    const Status& s = status;
    comm->Printf("%s: stateMot=%d, interLocks=%d\n", "RCtrlMotFCS", s.state, s.interlock);
    comm->Printf("  pos=%.2f, force=%.2f, chnSt=%d, sftySt=%d\n", s.wheelPosition, s.wheelForce, s.channelStatus,
                 s.safetyStatus);
    const char* names[] = {"  Mp", "  Mv", "  Ma"};
    const float* groups[] = {s.position, s.velocity, s.acceleration};
    for (int g = 0; g < 3; g++)
      comm->Printf("%s surge=%.2f sway=%.2f heave=%.2f, roll=%.2f, pitch=%.2f, yaw=%.2f\n", names[g], groups[g][0],
                   groups[g][1], groups[g][2], groups[g][3], groups[g][4], groups[g][5]);
  }
}

bool QMotionPlatformFCS::ReadBody(const uint8_t* body, int length) {
  QMotionReader r(body, length, true);
  Status& s = status;
  switch (protocolIn) {
    case 0:
      s.replyWord = r.I32();
      s.channelStatus = r.I32();
      s.safetyStatus = r.I32();
      s.wheelPosition = r.F32();
      s.wheelForce = r.F32();
      s.buttons = r.I32();
      s.wheelReading[0] = r.F32();
      s.wheelReading[1] = r.F32();
      break;
    case 1:
      r.Skip(4);
      s.state = r.I32();
      break;
    case 2: {
      s.replyWord = r.I32();
      s.channelStatus = r.I32();
      s.safetyStatus = r.I32();
      s.wheelPosition = r.F32();
      s.wheelForce = r.F32();
      r.Skip(4);
      s.wheelReading[1] = r.F32() * 0.01f;
      s.wheelReading[0] = r.F32() * 0.01f;
      s.wheelReading[2] = r.F32() * 0.01f;
      r.Skip(24);
      // Either of the two later channel words can raise 1024, the value the wheel sequences treat
      // as failure. Neither can clear it, so one failing channel marks the whole wheel as failed.
      if (r.I32() == 1024) s.channelStatus = 1024;
      r.Skip(13);
      if (r.I32() == 1024) s.channelStatus = 1024;
      r.Skip(12);
      const int n = r.I32();
      s.buttonNumber = n;
      // Turns a button number counted from 1 into a bit mask: 3 gives 1 << 2 = 4. Zero and numbers
      // outside 1..32 mean no button, and the unsigned 1 lets button 32 reach the top bit.
      s.buttons = n > 0 && n <= 32 ? static_cast<int>(1u << (n - 1)) : 0;
      s.interlock = s.emergency = 0;
      s.state = ST_HOLD;
      break;
    }
    case 3:
      r.Skip(4);
      s.state = r.I32();
      s.interlock = s.emergency = 0;
      break;
    case 4:
    case 9:
    case 6: {
      s.replyWord = r.I32();
      s.state = r.I32();
      s.interlock = r.I32();
      s.emergency = r.I32();
      r.Skip(8);
      int six[6];
      for (int& v : six) v = r.I32();
      s.channelStatus = six[4];
      s.safetyStatus = six[5];
      s.wheelPosition = r.F32();
      s.wheelForce = r.F32();
      if (s.state == 12) s.state = ST_HOLD;
      if (protocolIn == 6) {
        for (float& v : s.position) v = r.F32();
        for (float& v : s.velocity) v = r.F32();
        for (float& v : s.acceleration) v = r.F32();
      }
      break;
    }
    case 7: {
      s.replyWord = r.I32();
      int st = r.I32();
      // This protocol numbers its states differently from 11 upward: 11 becomes 16, 12 becomes 11
      // and 13 becomes 12, while 10 and below stay as they are.
      if (st == 11)
        st = 16;
      else if (st > 11)
        st--;
      s.state = st;
      r.Skip(12);
      s.safetyStatus = r.I32();
      s.emergency = 0;
      break;
    }
    case 8: {
      // Starts from a fresh Status so that fields this protocol does not carry fall back to their
      // defaults. The header was stored by HandleDatagram just before, so it has to be saved
      // across the reset.
      const Header keep = s.header;
      s = Status();
      s.header = keep;
      s.replyWord = r.I32();
      const int raw = r.I32();
      r.Skip(12);
      s.safetyStatus = r.I32();
      r.Skip(8 + 72);
      const int chan = r.I32();
      s.channelStatus = MapValue(chan, {{0, 0}, {1, 1}, {5, 1}, {2, 2}, {3, 14}, {4, 4}, {6, 5}, {7, 7}, {11, 7},
                                        {8, 11}, {9, 10}, {10, 10}, {12, 9}, {13, -1}, {1024, 1024}},
                                 chan);
      r.Skip(4);
      s.wheelPosition = r.F32();
      s.wheelForce = r.F32();
      // Raw 0 becomes 11, the end-of-training hold, and raw 1 becomes 0. Raw 2 and 15 both end up
      // as 1, Fail. A number not listed is kept and shows up in the log as an unknown state.
      s.state = MapValue(raw, {{0, 11}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}, {9, 8},
                               {10, 9}, {11, 10}, {12, 16}, {13, 13}, {14, 12}, {15, 1}, {16, 18}, {17, 15}, {18, 17}},
                         raw);
      break;
    }
    case 10: {
      r.Skip(8);
      s.replyWord = r.I32();
      const int raw = r.I32();
      const int st = MapValue(raw, {{0, 11}, {2, 0}, {4, 4}, {5, 5}, {7, 7}, {9, 9}, {13, 1}, {14, 16}}, -100);
      // An unlisted state counts as a failure rather than being passed on, so a waiting sequence
      // cannot take it for the state it wants.
      if (st == -100) {
        qwarn("QMotionPlatformFCS::RecvPacket(); state %d unknown; assuming FAIL", raw);
        s.state = ST_FAIL;
      } else {
        s.state = st;
      }
      int six[6];
      for (int& v : six) v = r.I32();
      s.safetyStatus = six[3];
      break;
    }
    default:
      return false;
  }
  return true;
}

void QMotionPlatformFCS::StateChange() {
  // Makes repeated calls harmless: RecvPacket calls this per datagram and Wait calls it again, yet
  // each change is logged once.
  if (status.state == lastState) return;
  const int st = status.state;
  Log("MotionFCS: state changed to %s [%d]\n", StateName(st), st);
  qlog("MotionFCS: state changed to %s [%d]; Cmd %s", StateName(st), st, CommandName(command.controlCommand));
  qlog("#motion_state %d", st);
  lastState = st;
}

// Gravity stays in the vertical cue when the cues are zeroed.
void QMotionPlatformFCS::ScaleCues(float f) { command.ScaleCues(f, -9.807f); }

void QMotionPlatformFCS::SetInput(const QMotionCommand* block) {
  if (!IsEnabled()) return;
  PrepareHeader();
  QMotionCommand& c = command;
  if (block && block != &c) c.CopyInputs(*block);
  for (float& v : c.a) v *= scale;
  for (float& v : c.angleA) v *= scale;
  // With 1 the ordinary cues are zeroed and vel is held at 50; with 2 the cues stay and six of the
  // 18 pva values, 3 to 5 and 15 to 17, are cleared.
  if (pvaUsage == 1) {
    ScaleCues(0);
    c.vel = 50;
  } else if (pvaUsage == 2) {
    for (int i : {3, 4, 5, 15, 16, 17}) c.pva[i] = 0;
  }
  if (!(flags & MOTION_PASSES)) ScaleCues(0);
  // Runs after scaling and zeroing so it limits what is really sent. Gravity in a[2] is limited as
  // well, so max_acc must exceed 9.807 to let it through whole. Neither maxAcc nor maxTorque may
  // be negative, because std::clamp needs its lower bound not above its upper one.
  for (float& v : c.a) v = std::clamp(v, -maxAcc, maxAcc);
  c.channelCmd = RunningChannelCommand();
  // Force reaches the wheel only when both bits are set. With mzFactor 0.5 and maxTorque 10, an
  // input of 30 becomes 15 and is cut to 10; with max_torque left at 0 the force stays 0.
  if ((flags & (FORCE_PASSES | WHEEL_ENABLED)) != (FORCE_PASSES | WHEEL_ENABLED))
    c.forceInput = 0;
  else
    c.forceInput = std::clamp(mzFactor * c.forceInput, -maxTorque, maxTorque);
  c.jamOvrd = jamOverride;
}

float QMotionPlatformFCS::GetWheelInput(int n) const {
  switch (n) {
    case 0:
      // In ecolMode 1 the input follows the measured force, otherwise the position in thousandths:
      // lockFactor 2 and position 500 give 1.0.
      return ecolMode == 1 ? lockFactor * status.wheelForce : lockFactor * status.wheelPosition * 0.001f;
    case 1:
      return status.wheelReading[1];
    case 2:
      return status.wheelReading[0];
    case 3:
      return status.wheelReading[2];
    default:
      return 0;
  }
}

// Translates the safety word of each protocol into one common set of bits. With protocol 8, a word
// of 0x9 has bits 0 and 3 set and gives 0x1 | 0x3080 = 0x3081. Only the default branch adds the
// emergency and interlock fields, while state 3, forced disengaging, adds 0x10 whatever the
// protocol.
int32_t QMotionPlatformFCS::SafetyBits(int protocolIn, const Status& status) {
  const uint32_t w = static_cast<uint32_t>(status.safetyStatus);
  auto map = [w](std::initializer_list<std::pair<int, int32_t>> bits) {
    int32_t out = 0;
    for (const auto& [bit, value] : bits)
      if (w & (1u << bit)) out |= value;
    return out;
  };
  int32_t bits = 0;
  switch (protocolIn) {
    case 2:
    case 3:
      break;
    case 7:
      bits = map({{0, 0x1}, {1, 0x8}, {2, 0x200}, {3, 0x4}, {4, 0x400}, {5, 0x80}, {6, 0x800}, {7, 0x4}, {8, 0x400},
                  {9, 0x1000}, {10, 0x800}});
      break;
    case 8:
      bits = map({{0, 0x1}, {1, 0x8}, {2, 0x20}, {3, 0x3080}, {4, 0x4800}});
      break;
    default:
      if (protocolIn == 9)
        bits = map({{0, 0x800}, {2, 0x6000}}) | ((w & 0xFAu) ? 0x40 : 0);
      else
        bits = map({{1, 0x80}, {2, 0x6}});
      if (status.emergency) bits |= 0x1;
      if (status.interlock) bits |= 0x40;
      break;
  }
  if (status.state == 3) bits |= 0x10;
  return bits;
}

template <class Done>
bool QMotionPlatformFCS::Wait(int limitMs, Done done) {
  // done is tested after receiving and before sending, so once the goal is reached the old command
  // is not repeated. It gets the elapsed milliseconds and may also return true to give up early,
  // so callers check the status afterwards instead of relying on the result alone.
  const int start = clock->NowMs();
  while (clock->NowMs() - start < limitMs) {
    Progress();
    RecvPacket();
    StateChange();
    if (done(clock->NowMs() - start)) return true;
    SendPacket();
    clock->SleepMs(PassMs());
  }
  return false;
}

bool QMotionPlatformFCS::Connect() {
  if (!IsEnabled()) return false;
  if (flags & FORCE) {
    qlog("MotionFCS: forced connect.");
    flags |= CONNECTED;
    return true;
  }
  Log("MotionFCS: connecting.\n");
  PrepareHeader();
  if (flags & MULTICAST) {
    command.controlCommand = CMD_ENDOFTRAINING;
    SendPacket();
  } else {
    SendHeaderOnly(9, 1);
  }
  packetCounter++;
  // Cleared before waiting so that an acknowledge from an earlier connection cannot count for this
  // one.
  status.replyWord = -1;
  const int start = clock->NowMs();
  while (clock->NowMs() - start < 2000) {
    Progress();
    if (RecvPacket()) {
      // Something answered, but not with an acceptance. Clearing ENABLED here, as on the timeout
      // below, makes later sequences return at once instead of each waiting out its own limit.
      if (status.replyWord == -1) {
        qwarn("No ACK received from MotionFCS; other host connected already?");
        flags &= ~ENABLED;
        return false;
      }
      flags |= CONNECTED;
      return true;
    }
    if (flags & MULTICAST) SendPacket();
    clock->SleepMs(PassMs());
  }
  qwarn("Timeout in response from MotionFCS; check hardware/ip/port");
  flags &= ~ENABLED;
  return false;
}

bool QMotionPlatformFCS::Disconnect() {
  if (!IsConnected() || !IsEnabled()) return false;
  if (!(flags & FORCE)) {
    SendHeaderOnly(7, 2);
    packetCounter++;
  }
  flags &= ~CONNECTED;
  return true;
}

bool QMotionPlatformFCS::Engage() {
  // Must be set before EngageWheel: mode 2 together with WHEEL_SAFE_MODE would select the safe
  // command. The return value does not reflect how the two sequences ended; that has to be read
  // from the status.
  mode = 3;
  GotoEngage(false);
  EngageWheel();
  return true;
}

// Brings the motion to engaged, or with toDisengaged through disengaged into the hold state. The
// outer loop restarts only while no recovery has been tried. A restart leaves a failure state
// behind, so the second pass goes through RecoverMotion and sets triedRecovery, which limits the
// loop to two passes.
bool QMotionPlatformFCS::GotoEngage(bool toDisengaged) {
  if (!Active()) return false;
  qdbg("QMotionPlatformFCS::GotoEngage()\n");
  PrepareHeader();
  bool triedRecovery = false;
  for (;;) {
    // Step 1: from where the motion is.
    bool release = status.state == ST_HOLD;
    if (status.state != ST_ENDOFTRAINING && status.state != ST_HOLD) {
      Log("MotionFCS: unexpected state %s", StateName(status.state));
      Log("MotionFCS: recovering from Fail/NONFAIL or bad state");
      RecoverMotion();
      triedRecovery = true;
      release = status.state == ST_HOLD;
    }
    if (release) {
      Log("MotionFCS: release EndOfTrainingHold\n");
      command.controlCommand = CMD_RELEASE_HOLD;
      bool restart = false;
      Wait(50000, [&](int) {
        qdbg("Send cmd %d, in state %d\n", command.controlCommand, status.state);
        const int s = status.state;
        if (!triedRecovery && (s == ST_NONFAIL || s == ST_FAIL || s == ST_FORCED_DISENGAGING)) restart = true;
        return restart || s == ST_ENDOFTRAINING;
      });
      // Jumps back so that the failure met during the release is handled by the recovery step at
      // the top.
      if (restart) continue;
      if (status.state != ST_ENDOFTRAINING) {
        qwarn("MotionFCS: can't get out of EndOfTrainingHold state (into EndOfTraining)");
        return false;
      }
    }
    if (toDisengaged) {
      Log("MotionFCS: switch to DISENGAGE\n");
      command.controlCommand = protocolOut == 7 ? CMD_ENDOFTRAINING : CMD_DISENGAGE;
      ScaleCues(0);
      const int target = protocolOut == 7 ? ST_HOLD : ST_DISENGAGED;
      Wait(50000, [&](int) { return status.state == target; });
      if (status.state != ST_HOLD && status.state != ST_DISENGAGED) {
        qwarn("MotionFCS/M: can't get into DISENGAGED state (from %s [%d])", StateName(status.state), status.state);
        return false;
      }
      Log("MotionFCS: disengaged OK.\n");
      Log("MotionFCS: switch to ENDOFTRAININGHOLD\n");
      command.controlCommand = CMD_ENDOFTRAINING;
      if (!Wait(50000, [&](int) { return status.state == ST_HOLD; })) {
        qwarn("MotionFCS/M: can't get into ENDOFTRAININGHOLD (from %s [%d])", StateName(status.state), status.state);
        return false;
      }
      Log("MotionFCS: endoftraininghold OK.\n");
      return true;
    }
    Log("MotionFCS: switch to ENGAGE\n");
    command.controlCommand = CMD_ENGAGE;
    bool emergency = false;
    // The emergency button is remembered in a local flag, because a later datagram may clear the
    // field. It also rules out a retry, which is reserved for NonFail without the button.
    Wait(50000, [&](int) {
      if (status.emergency) emergency = true;
      const int s = status.state;
      return emergency || s == ST_ENGAGED || s == ST_FAIL || s == ST_NONFAIL;
    });
    if (emergency) qwarn("MotionFCS/M; emergency button pressed.");
    if (!emergency && status.state == ST_NONFAIL) {
      if (!triedRecovery) {
        qwarn("MotionFCS: nonFail, probably a 'Mechanical brake enabled' bug; interlocks=%d", status.interlock);
        continue;
      }
      qwarn("MotionFCS: nonFail, already tried to recover");
    }
    break;
  }
  if (status.state == ST_ENGAGED) {
    Log("MotionFCS: engaged, all OK.\n");
    return true;
  }
  qwarn("MotionFCS/M: can't get into ENGAGED state (from %s [%d])", StateName(status.state), status.state);
  return false;
}

bool QMotionPlatformFCS::EngageWheel() {
  if (!WheelActive()) return false;
  PrepareHeader();
  const bool safe = mode == 2 && (flags & WHEEL_SAFE_MODE);
  const int target = safe ? 4 : ecolMode ? 6 : 1;
  command.ZeroForces();
  command.channelCmd = 10;
  SendPacket();
  Log("MotionFCS/W: Resetting, please await calibration\n");
  // Wipes the old value so that the loop below judges only what arrives after the reset was sent.
  status.channelStatus = -1;
  const int start = clock->NowMs();
  while (clock->NowMs() - start < 15000) {
    Progress();
    // Leaving the reset takes a fresh datagram without the 1024 failure, and no less than
    // keepResetTime. With keepResetTime at 3000, a good status after 200 ms is not enough and the
    // reset is repeated until 3 seconds have passed; the 15-second limit still applies.
    if (RecvPacket() && status.channelStatus != 1024) {
      if (clock->NowMs() - start >= keepResetTime) break;
      Log("MotionFCS/W: holding on to RESET...");
    }
    clock->SleepMs(PassMs());
    SendPacket();
  }
  if (status.channelStatus == 1024) qwarn("MotionFCS/W: timeout resetting out of FAIL mode");
  if (mode == 2)
    Log(safe ? "MotionFCS/W: Switching to safe mode\n" : "MotionFCS/W: Switching to semi-safe mode\n");
  else
    Log("MotionFCS/W: Engaging\n");
  command.channelCmd = RunningChannelCommand();
  // Stops on 1024 as well, so a wheel that fails while engaging does not use up the full 50
  // seconds.
  Wait(50000, [&](int) { return status.channelStatus == target || status.channelStatus == 1024; });
  if (status.channelStatus == target) {
    Log("MotionFCS/W: wheel engaged ok.\n");
    return true;
  }
  qwarn("MotionFCS/W: timeout going to normal (engage) mode");
  return false;
}

bool QMotionPlatformFCS::GotoSafeMode() {
  Log((flags & WHEEL_SAFE_MODE) ? "MotionFCS/W: goto safe mode.\n" : "MotionFCS/W: goto initial mode.\n");
  command.vel = 0;
  // Set before EngageWheel, which reads it to choose command and target, and kept afterwards so
  // SetInput goes on sending the matching channel command. progressArg, by contrast, is raised
  // only while this sequence runs.
  mode = 2;
  progressArg = 1;
  EngageWheel();
  progressArg = 0;
  return true;
}

bool QMotionPlatformFCS::RecoverMotion() {
  qlog("QMotionPlatformFCS:RecoverMotion()");
  if (!Active()) return false;
  PrepareHeader();
  command.controlCommand = CMD_RESET;
  Wait(50000, [&](int elapsed) {
    // The button is given 2 seconds and the Fail state just over 8 to clear after the reset
    // command, since the first datagrams may still show the old condition. Both exits return true
    // merely to end the wait; the state test below decides success.
    if (elapsed >= 2000 && status.emergency) {
      qlog("RecoverMotion: emergency button still depressed?");
      return true;
    }
    if (elapsed >= 8001 && status.state == ST_FAIL) {
      qlog("RecoverMotion: more than 8 seconds of (non-)fail mode; reset failed");
      return true;
    }
    return status.state == ST_HOLD || status.state == ST_ENDOFTRAINING;
  });
  if (status.state == ST_HOLD || status.state == ST_ENDOFTRAINING) {
    qlog("QMotionPlatformFCS:RecoverMotion() succesful");
    return true;
  }
  qwarn("QMotionPlatformFCS: can't get out of Fail/NonFail/bad state (into EndOfTraining(Hold))/RecoverMotion");
  return false;
}

bool QMotionPlatformFCS::Disengage() {
  command.ZeroForces();
  DisengageMotion();
  DisengageWheel();
  return true;
}

bool QMotionPlatformFCS::DisengageMotion() {
  // Tests the bits itself instead of calling Active(), which would refuse under FORCE. In that
  // case the hold state is simply assumed and nothing is sent.
  if ((flags & (MOTION_ENABLED | ENABLED)) != (MOTION_ENABLED | ENABLED)) return false;
  if (flags & FORCE) {
    status.state = ST_HOLD;
    return true;
  }
  if (status.state != ST_HOLD) {
    PrepareHeader();
    Log("MotionFCS: switch to ENDOFTRAINING\n");
    command.controlCommand = CMD_ENDOFTRAINING;
    ScaleCues(0);
    if (flags & WHEEL_SAFE_MODE) command.channelCmd = 9;
    // Restarts the silence timer, otherwise a long pause before this call would count as lost
    // contact on the first pass. From here, 5 seconds without a datagram sets the state to NonFail
    // and ends the wait.
    lastDatagramMs = clock->NowMs();
    Wait(50000, [&](int) {
      if (status.state == ST_HOLD) return true;
      if (clock->NowMs() - lastDatagramMs >= 5000) {
        Log("MotionFCS: no response, assuming NonFail mode\n");
        status.state = ST_NONFAIL;
      }
      if (status.state == ST_NONFAIL) {
        Log("MotionFCS: NON-FAIL mode; Ecue probably disconnected\n");
        return true;
      }
      if (status.state == ST_FAIL) {
        Log("MotionFCS: FAIL mode; no point in disengaging\n");
        return true;
      }
      return false;
    });
  }
  if (status.state != ST_HOLD) {
    qwarn("MotionFCS: can't get into EndOfTrainingHold state (state=%s [%d])", StateName(status.state), status.state);
    return false;
  }
  return true;
}

bool QMotionPlatformFCS::DisengageWheel() {
  if (!WheelActive()) return false;
  PrepareHeader();
  Log("MotionFCS/W: disengaging.\n");
  command.channelCmd = 0;
  command.ZeroForces();
  bool failed = false;
  Wait(5000, [&](int) {
    if (status.channelStatus == 1024) {
      Log("MotionFCS/W: wheel was in FAIL mode\n");
      failed = true;
    }
    return failed || status.channelStatus == 0;
  });
  // Only status 0 counts as disengaged. A wheel reporting 1024 ends the wait early but still lands
  // here and returns false.
  if (status.channelStatus != 0) {
    qwarn("MotionFCS/W: timeout going to STANDBY mode");
    return false;
  }
  Log("MotionFCS/W: device disengaged.\n");
  return true;
}
