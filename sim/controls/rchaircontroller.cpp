/*
 * Sends the state of one car over UDP in the packet format chosen by the settings. Load reads the
 * settings and opens the socket, and without a socket Output does nothing. Output asks the host
 * for the car, lets BuildPacket write it field by field into a stack buffer and sends the bytes to
 * the address remembered by Load. Type 5 goes another way: it compares the car with a remembered
 * position and sends a fixed marker when it has moved far enough. Field order and width are the
 * format, so a change to a write shifts what the receiver reads after it.
 */
#include "sim/controls/rchaircontroller.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/net/qnsocket.h"
#include "sim/controls/rchairstate.h"
#include "sim/controls/rcontrolhost.h"

namespace {

// Appends values lowest byte first with no padding, so the layout does not depend on the compiler
// or the machine. It does not check for room: the caller's buffer must hold all that is written.
class Writer {
 public:
  explicit Writer(uint8_t* p) : out(p) {}
  void U32(uint32_t v) {
    for (int i = 0; i < 4; i++) out[n++] = static_cast<uint8_t>(v >> (8 * i));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U16(uint16_t v) {
    out[n++] = static_cast<uint8_t>(v);
    out[n++] = static_cast<uint8_t>(v >> 8);
  }
  void U8(uint8_t v) { out[n++] = v; }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  int Length() const { return n; }

 private:
  uint8_t* out;
  int n = 0;
};

// 16.16 fixed point, truncated toward zero.
int32_t Fixed(float metres) { return static_cast<int32_t>(metres * 65536.0f); }

// One turn a second is 2 pi rad/s and gives 60; 100 rad/s gives about 955.
float Rpm(float radS) { return radS / (2 * static_cast<float>(M_PI)) * 60; }

}  // namespace

RChairController::RChairController(RControlHost* h) : RController(h) {}

// Defined here because the header only declares QNSocket, and the unique_ptr needs the complete
// type to delete it.
RChairController::~RChairController() = default;

void RChairController::Load(const QInfo* info, const char* prefix) {
  // The base class must load first, since IsEnabled is asked right after it and a disabled
  // controller opens no socket.
  RController::Load(info, prefix);
  if (!IsEnabled() || !info) return;
  char key[160];
  std::snprintf(key, sizeof key, "%s.output_type", prefix);
  outputType = info->GetInt(key, 0);
  if (outputType < 0 || outputType > kMaxType) {
    qwarn("RChairCtrl: output_type (%d) out of range 0..%d", outputType, kMaxType);
    // An unusable type falls back to 0, so Output can rely on a value from 0 to 5.
    outputType = 0;
  }
  std::snprintf(key, sizeof key, "%s.debug", prefix);
  debugPrint = info->GetInt(key, 0) != 0;
  std::snprintf(key, sizeof key, "%s.host", prefix);
  info->GetString(key, &host, "");
  std::snprintf(key, sizeof key, "%s.port", prefix);
  port = info->GetInt(key, 0);
  qlog("Telemetry/chair control connection to %s:%d", host.cstr(), port);
  socket = std::make_unique<QNSocket>();
  if (!socket->Open(port, QNSocket::kTypeUDP, QNSocket::kFlagNoBind, host.cstr())) {
    qwarn("RChair:Enable(); can't open socket at port %d", port);
    // A failed open drops the socket and disables the controller, so Output finds no socket and
    // returns at once.
    socket.reset();
    Disable();
    return;
  }
  destination = socket->GetRemote();
}

// Returns the number of bytes written, or 0 for a type it does not build, which includes
// TYPE_MOVED. The buffer must have kMaxPacket bytes, as no write is checked.
int RChairController::BuildPacket(int type, const RChairState& c, uint8_t* out) {
  Writer w(out);
  switch (type) {
    case TYPE_MOTION:
      w.I32(c.timeMs);
      // After the time come blocks, each headed by a number and a zero: 1 for acceleration and 2
      // for orientation here, 3 for the torque in the next type.
      w.U16(1);
      w.U16(0);
      for (float a : c.acceleration) w.F32(a);
      w.U16(2);
      w.U16(0);
      for (float m : c.orientation) w.F32(m);
      break;
    case TYPE_TORQUE:
      w.I32(c.timeMs);
      w.U16(3);
      w.U16(0);
      w.F32(c.aligningTorqueSum);
      break;
    case TYPE_AVL:
      w.I32(c.timeMs);
      for (float p : c.position) w.F32(p);
      w.F32(c.speed);
      // Four values are written whatever the car has, so the later fields keep their offsets. A
      // car with two wheels sends its two speeds and then 0, 0.
      for (int i = 0; i < 4; i++) w.F32(i < c.wheelCount ? c.wheelSpeed[i] : 0);
      w.F32(Rpm(c.engineRadS));
      w.I32(c.gear);
      w.F32(c.steerAngle);
      // The order is 2, 0, 1, which the debug text below labels lon, lat and vert.
      w.F32(c.acceleration[2]);
      w.F32(c.acceleration[0]);
      w.F32(c.acceleration[1]);
      w.F32(c.engineTorque);
      w.F32(c.odometer);
      for (int i = 0; i < 4; i++) w.F32(i < c.suspensionCount ? c.springTravel[i] : 0);
      w.F32(c.throttle);
      w.F32(c.brakes);
      break;
    case TYPE_FD:
      w.I32(c.timeMs);
      for (int i = 0; i < 4; i++) w.F32(0);
      w.F32(c.pitch);
      w.F32(c.roll);
      // The second and third components change places, here and in the velocity and position
      // below, so (1, 2, 3) goes out as 1, 3, 2.
      for (int i : {0, 2, 1}) w.F32(c.acceleration[i]);
      for (int i : {0, 2, 1}) w.F32(c.velocity[i]);
      // Positions go as 16.16 integers: 1.5 becomes 98304 and -1.5 becomes -98304. The value must
      // stay within about 32768 either way to fit 32 bits.
      for (int i : {0, 2, 1}) w.I32(Fixed(c.position[i]));
      w.I32(0);
      break;
    case TYPE_DL: {
      // A car state with gravity 0 would make the divisions below divide by zero, so standard
      // gravity stands in. An acceleration of 9.80665 then goes out as 1.
      const float g = c.gravity != 0 ? c.gravity : 9.80665f;
      w.I32(4099);
      w.I32(c.gear);
      w.F32(Rpm(c.engineRadS));
      w.F32(c.speed);
      // These three writes fill four bytes together, so the fields after them stay on four-byte
      // boundaries.
      w.U16(0);
      w.U8(1);
      w.U8(0);
      w.F32(c.prevAcceleration[0] / g);
      w.F32(c.prevAcceleration[2] / g);
      w.I32(c.racePosition);
      w.I32(c.lastSplitMs);
      // Sent one higher than stored, so -1 goes out as 0 and 0 as 1.
      w.I32(c.paceNote + 1);
      w.I32(0);
      w.I32(0);
      w.I32(c.lapTimeMs);
      w.I32(c.bestLapMs);
      // One bit for each switch: left indicator and lights together give 1 + 4 = 5.
      w.U32((c.indicatorLeft ? 1u : 0u) | (c.indicatorRight ? 2u : 0u) | (c.lights ? 4u : 0u) |
            (c.highBeam ? 8u : 0u));
      w.F32(0);
      w.F32(c.throttle);
      w.F32(c.brakes);
      w.F32(0);
      w.F32(c.handbrake);
      w.I32(0);
      w.I32(c.trackPreview);
      break;
    }
    default:
      return 0;
  }
  return w.Length();
}

void RChairController::Output() {
  RChairState car;
  if (!socket || !GetHost()->GetChairCar(&car)) return;
  uint8_t packet[kMaxPacket];
  int n = 0;
  if (outputType == TYPE_MOVED) {
    // All zeros means no position is remembered yet. The first call then stores the car's place
    // and sends nothing, so being placed on the track does not count as a move.
    const bool placed = moved[0] != 0 || moved[1] != 0 || moved[2] != 0;
    const float dx = car.position[0] - moved[0], dy = car.position[1] - moved[1],
                dz = car.position[2] - moved[2];
    // Compares squared distance, which needs no root. From a remembered (10, 0, 0), (11, 0, 0)
    // gives 1 and sends nothing, while (11.5, 0, 0) gives 2.25 and sends. The remembered place is
    // left alone on this return, so slow movement adds up over calls.
    if (placed && dx * dx + dy * dy + dz * dz <= 1) return;
    for (int i = 0; i < 3; i++) moved[i] = car.position[i];
    if (!placed) return;
    // The bytes go out as AF BE ED FE, and these four are the whole datagram.
    Writer(packet).U32(0xFEEDBEAF);
    n = 4;
  } else {
    n = BuildPacket(outputType, car, packet);
  }
  if (debugPrint && outputType == TYPE_AVL) {
    char text[512];
    // Prints from the car state and not from the packet. snprintf cuts the text at the buffer's
    // size, and the datagram is sent whether or not this is printed.
    std::snprintf(text, sizeof text,
                  "%s: (t=%d)\npos=%.1f %.1f %.1f\nvel=%.1f, wVel=%.1f, %.1f, %.1f, %.1fgear=%d, "
                  "steerAngle=%.1f\nacc=lon %.2f lat %.2f vert %.2f\nengine RPM=%.1f, torque=%.2fNm\n"
                  "longDistance=%.2f\nspringTravel=%.3f, %.3f, %.3f, %.3fthrottle %.2f, brake %.2f\n",
                  "RChairCtrl:Output(AVL)", car.timeMs, double(car.position[0]), double(car.position[1]),
                  double(car.position[2]), double(car.speed), double(car.wheelSpeed[0]),
                  double(car.wheelSpeed[1]), double(car.wheelSpeed[2]), double(car.wheelSpeed[3]), car.gear,
                  double(car.steerAngle), double(car.acceleration[2]), double(car.acceleration[0]),
                  double(car.acceleration[1]), double(Rpm(car.engineRadS)), double(car.engineTorque),
                  double(car.odometer), double(car.springTravel[0]), double(car.springTravel[1]),
                  double(car.springTravel[2]), double(car.springTravel[3]), double(car.throttle),
                  double(car.brakes));
    GetHost()->Print(text);
  } else if (debugPrint && outputType == TYPE_FD) {
    char text[384];
    std::snprintf(text, sizeof text,
                  "%s: (t=%d)\npos=%d %d %d\nhead=%.3f, pitch=%.3f, roll=%.3f\nacc=%.2f %.2f %.2f\n"
                  "vel=%.2f %.2f %.2f\ngameNum=%d\n",
                  "RChairCtrl:Output(FD)", car.timeMs, Fixed(car.position[0]), Fixed(car.position[2]),
                  Fixed(car.position[1]), 0.0, double(car.pitch), double(car.roll), double(car.acceleration[0]),
                  double(car.acceleration[2]), double(car.acceleration[1]), double(car.velocity[0]),
                  double(car.velocity[2]), double(car.velocity[1]), 0);
    GetHost()->Print(text);
  }
  socket->Write(reinterpret_cast<const char*>(packet), n, &destination);
}
