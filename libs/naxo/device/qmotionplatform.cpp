/*
 * Binds the motion drivers to the operating system: time, UDP sockets, logging and the byte order
 * of the wire. A driver opens its sockets first, then sends command blocks that it serialises with
 * the writer and polls for replies that it decodes with the reader. Opening records the
 * destination address, and both sending and the sender check on received datagrams depend on it.
 * Sockets are non-blocking, so a poll returns at once and the waiting is left to the clock.
 */
#include "naxo/device/qmotionplatform.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "naxo/core/qcomm.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qtimer.h"
#include "naxo/net/qnsocket.h"

namespace {

class RealClock : public QMotionClock {
 public:
  int NowMs() override { return timer.GetMilliSeconds(); }
  void SleepMs(int ms) override { QSleep(ms); }

 private:
  QTimer timer{};
  // Exists for its initialiser, which starts the timer during construction. It must stay declared
  // below timer, because members are initialised in declaration order.
  bool started = (timer.Start(), true);
};

}  // namespace

// Forwards to the shared RealClock, which overrides both methods, so the call cannot come back
// here. A derived clock may therefore replace just one of the two.
int QMotionClock::NowMs() { return Real()->NowMs(); }

void QMotionClock::SleepMs(int ms) { Real()->SleepMs(ms); }

QMotionClock* QMotionClock::Real() {
  static RealClock real;
  return &real;
}

// Copies field by field, so a new input reaches the driver's block only if it gets a line here;
// whatever is not listed keeps the receiver's value.
void QMotionCommand::CopyInputs(const QMotionCommand& f) {
  for (int i = 0; i < 3; i++) {
    a[i] = f.a[i];
    angleA[i] = f.angleA[i];
    buffetA[i] = f.buffetA[i];
    vehiclePQRb[i] = f.vehiclePQRb[i];
  }
  groundFlightSwitch = f.groundFlightSwitch;
  vel = f.vel, roll = f.roll, pitch = f.pitch;
  terrSlopeRoll = f.terrSlopeRoll;
  forceInput = f.forceInput, forceOff = f.forceOff, forceGrad = f.forceGrad;
  fwdDamping = f.fwdDamping;
  jamPos = f.jamPos, jamOvrd = f.jamOvrd;
  rpm = f.rpm, clutch = f.clutch;
  systemModelSw = f.systemModelSw;
  maxGear = f.maxGear;
  std::memcpy(pva, f.pva, sizeof pva);
}

// Works in place, so repeated calls compound. With a = {2, 4, 9}, f = 0.5 gives {1, 2, 9}, f = 2
// gives {4, 8, 18} and f = 0 gives {0, 0, zeroVertical}. The buffet, body rates, forceOff,
// forceGrad and pva are not scaled.
void QMotionCommand::ScaleCues(float f, float zeroVertical) {
  if (f == 0) {
    a[0] = a[1] = 0;
    a[2] = zeroVertical;
  } else {
    a[0] *= f;
    a[1] *= f;
    if (f > 1) a[2] *= f;
  }
  for (float& v : angleA) v *= f;
  vel *= f;
  roll *= f;
  pitch *= f;
  forceInput *= f;
  jamOvrd *= f;
}

FILE* QMotionDumpFile() {
  static FILE* f = nullptr;
  // The first successful open truncates the previous dump. A failed open leaves f null, so the
  // next call tries again.
  if (!f) f = std::fopen("data/dump/motiondump.txt", "wb");
  return f;
}

void QMotionCommand::Dump(FILE* f) const {
  const QMotionCommand& c = *this;
  std::fprintf(f, "controlCommand=%d\n", c.controlCommand);
  std::fprintf(f, "a=%f, %f, %f", c.a[0], c.a[1], c.a[2]);
  std::fprintf(f, "angleA=%f, %f, %f\n", c.angleA[0], c.angleA[1], c.angleA[2]);
  std::fprintf(f, "buffetA=%f, %f, %f\n", c.buffetA[0], c.buffetA[1], c.buffetA[2]);
  std::fprintf(f, "groundFlightSwitch=%f\n", c.groundFlightSwitch);
  std::fprintf(f, "vel=%f, roll=%f, pitch=%f\n", c.vel, c.roll, c.pitch);
  std::fprintf(f, "vehiclePQRb=%f, %f, %f\n", c.vehiclePQRb[0], c.vehiclePQRb[1], c.vehiclePQRb[2]);
  std::fprintf(f, "terrSlopeRoll=%f\n", c.terrSlopeRoll);
  std::fprintf(f, "channelCmd=%d\n", c.channelCmd);
  std::fprintf(f, "forceInput=%f, forceOff=%f, forceGrad=%f\n", c.forceInput, c.forceOff, c.forceGrad);
  std::fprintf(f, "fwdDamping=%f, jamPos=%f, jamOvrd=%f\n", c.fwdDamping, c.jamPos, c.jamOvrd);
  std::fprintf(f, "rpm=%f, clutch=%f, systemModelSw=%d\n", c.rpm, c.clutch, c.systemModelSw);
  std::fprintf(f, "maxGear=%d\n", c.maxGear);
  static const char* const groups[] = {"PX/VX/AX", "PY/VY/AY", "PZ/VZ/AZ", "PXA/VXA/AXA", "PYA/VYA/AYA", "PZA/VZA/AZA"};
  // Each group takes three consecutive values: g = 1 prints pva[3] to pva[5].
  for (int g = 0; g < 6; g++)
    std::fprintf(f, "pva%s=%f %f %f\n", groups[g], c.pva[g * 3], c.pva[g * 3 + 1], c.pva[g * 3 + 2]);
  std::fflush(f);
}

void QMotionPlatform::Log(const char* fmt, ...) const {
  char text[1024];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  // The finished text goes through "%s" so that a percent sign in it is not read as a format
  // again. Text beyond 1023 characters is cut.
  comm->Printf("%s", text);
}

QMotionPlatform::QMotionPlatform() : clock(QMotionClock::Real()), comm(new QComm(QComm::SILENT)), ownComm(true) {}

QMotionPlatform::~QMotionPlatform() {
  CloseSockets();
  if (ownComm) delete comm;
}

// A channel passed in is borrowed and must outlive its use here. Null installs a new silent
// channel, so Log can use comm without a check.
void QMotionPlatform::SetComm(QComm* channel) {
  if (ownComm) delete comm;
  ownComm = false;
  comm = channel;
  if (!comm) {
    comm = new QComm(QComm::SILENT);
    ownComm = true;
  }
}

// With no separate read socket, replies arrive at the send socket, whose port the system chose at
// bind time, so it has to be asked for.
int QMotionPlatform::GetReplyPort() const {
  if (readSocket) return readSocket->GetLocal().GetPort();
  if (!sendSocket) return 0;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(sendSocket->GetHandle(), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

bool QMotionPlatform::OpenSockets(const char* name, const char* errName, const char* hostName, int port,
                                  int portRead) {
  CloseSockets();
  qlog("%s attempt connection to %s:%d", name, hostName, port);
  sendSocket = std::make_unique<QNSocket>();
  if (!sendSocket->Open(port, QNSocket::kTypeUDP, QNSocket::kFlagNoBind, hostName) ||
      sendSocket->SetNonBlocking(true) != 0) {
    qwarn("%s:Enable(); can't open socket at port %d", errName, port);
    sendSocket.reset();
    return false;
  }
  destination = sendSocket->GetRemote();
  // Bind now so that replies have a port to come to before the first send.
  QNAddress any;
  // Port 0 lets the system pick a free local port.
  any.Set(AF_INET, 0, 0);
  sendSocket->Bind(&any);
  multicast = destination.IsMulticast();
  if (multicast) {
    sendSocket->JoinMulticastGroup(destination.ToString());
    sendSocket->SetMulticastLoop(false);
  }
  // A portRead of 0 means replies are read from the send socket.
  if (portRead) {
    qlog("%s responses at %s:%d", name, hostName, portRead);
    readSocket = std::make_unique<QNSocket>();
    if (!readSocket->Open(portRead, QNSocket::kTypeUDP) || readSocket->SetNonBlocking(true) != 0) {
      qwarn("%s:Enable(); can't open read socket at port %d", errName, portRead);
      // Closes the send socket too, so a failure never leaves the platform half open.
      CloseSockets();
      return false;
    }
  }
  return true;
}

void QMotionPlatform::CloseSockets() {
  sendSocket.reset();
  readSocket.reset();
  multicast = false;
}

int QMotionPlatform::Send(const uint8_t* data, int length) {
  if (!sendSocket) return -1;
  return sendSocket->Write(reinterpret_cast<const char*>(data), length, &destination);
}

int QMotionPlatform::ReadFromPlatform(uint8_t* buffer, int size) {
  QNSocket* s = readSocket ? readSocket.get() : sendSocket.get();
  if (!s) return 0;
  // Skips foreign datagrams until one is accepted or the read yields nothing; the non-blocking
  // mode is what ends the loop when the queue is empty.
  for (;;) {
    QNAddress from;
    const int n = s->Read(reinterpret_cast<char*>(buffer), size, &from);
    if (n <= 0) return 0;
    // Only the configured platform may move the status (a multicast group answers from any
    // member, so there the port alone cannot be checked against the group's).
    const bool fromPlatform = multicast ? true
                                        : from.GetIP() == destination.GetIP() &&
                                              from.GetPort() == destination.GetPort();
    if (fromPlatform) return n;
    qwarn("Motion platform: datagram from %s:%d is not from the platform; ignored", from.ToString(),
          from.GetPort());
  }
}

// The result points into buf and is overwritten by the next call, so use it before asking for
// another key.
const char* QMotionKeys::Key(const char* name) {
  std::snprintf(buf, sizeof buf, "%s.%s", prefix, name);
  return buf;
}

int QMotionKeys::Int(const char* name, int def) { return ini ? ini->GetInt(Key(name), def) : def; }

float QMotionKeys::Float(const char* name, float def) { return ini ? ini->GetFloat(Key(name), def) : def; }

void QMotionKeys::String(const char* name, qstring* out) {
  if (ini)
    ini->GetString(Key(name), out, "");
  else
    *out = "";
}

// 0x12345678 goes out as 12 34 56 78 when big is set, otherwise as 78 56 34 12.
void QMotionWriter::U32(uint32_t v) {
  for (int i = 0; i < 4; i++) U8(static_cast<uint8_t>(big ? v >> (24 - 8 * i) : v >> (8 * i)));
}

void QMotionWriter::U16(uint16_t v) {
  U8(static_cast<uint8_t>(big ? v >> 8 : v));
  U8(static_cast<uint8_t>(big ? v : v >> 8));
}

void QMotionWriter::F32(float f) {
  uint32_t v;
  // Copies the bit pattern instead of converting the value, so 1.0f becomes 0x3F800000 and then
  // follows the integer byte order.
  std::memcpy(&v, &f, 4);
  U32(v);
}

uint32_t QMotionReader::U32() {
  uint32_t v = 0;
  for (int i = 0; i < 4; i++) {
    // Widened to 32 bits before shifting, so a top byte of 0x80 or more does not overflow a signed
    // int.
    const uint32_t b = U8();
    v |= big ? b << (24 - 8 * i) : b << (8 * i);
  }
  return v;
}

uint16_t QMotionReader::U16() {
  const uint16_t b0 = U8(), b1 = U8();
  return static_cast<uint16_t>(big ? (b0 << 8) | b1 : (b1 << 8) | b0);
}

float QMotionReader::F32() {
  const uint32_t v = U32();
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}
