/*
 * Turns one received message into an RNetPacket in a single pass: the first byte picks a case, the
 * case reads its fields in wire order, and Text, Grid and Finite check them. Reads past the end
 * are mostly not tested one by one; IsBad is asked again after the switch and catches them there.
 * A failed check leaves through Drop, so the caller gets false and a packet that may be half
 * filled. RNetIsClientToServer is a separate test on the type alone and does not look at the
 * contents.
 */
#include "sim/net/rnetpacket.h"

#include <cmath>

#include "naxo/core/qdebug.h"
#include "naxo/net/qnmessage.h"

namespace {

// Needed besides range tests because a NaN compares false with everything: a NaN in q below would
// pass both of its limits.
bool Finite(const float* v, int n) {
  for (int i = 0; i < n; i++)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// A text field: at most `max` characters, none of them a control character other than tab.
bool Text(QNMessage* m, qstring* out, int max) {
  // The buffer takes as much as a whole payload, so an over-long text is measured and refused
  // instead of being cut to `max` and accepted.
  char buffer[QNMessage::kPayloadSize];
  const int n = m->GetString(buffer, sizeof buffer);
  if (m->IsBad() || n > max) return false;
  for (int i = 0; i < n; i++) {
    const auto c = static_cast<unsigned char>(buffer[i]);
    if (c == 0 || (c < 32 && c != '\t') || c == 127) return false;
  }
  *out = buffer;
  return true;
}

// The cast reads the byte as 0 to 255, so a negative char cannot slip under the upper limit: 49
// passes, 50 and 255 do not. *out is written even when the result is false.
bool Grid(QNMessage* m, int* out) {
  *out = static_cast<unsigned char>(m->GetChar());
  return !m->IsBad() && *out < RNetPacket::kMaxGrid;
}

// Returns false so that a case can log and leave in one statement. Before the type is read, the
// line shows -1.
bool Drop(const RNetPacket& p, const char* why) {
  qdbg("RNetDecode: message %d dropped (%s)\n", p.type, why);
  return false;
}

}  // namespace

// Round trips run the other way from clock requests: the server asks and the client answers, so
// the reply is listed here and the request is not.
bool RNetIsClientToServer(int type) {
  switch (type) {
    case RMT_REQUEST_NEW_CAR:
    case RMT_CAR_STATE:
    case RMT_CLOSE_CONNECTION:
    case RMT_REQUEST_CARS:
    case RMT_TIME_REQUEST:
    case RMT_CHAT:
    case RMT_CLIENT_STATUS:
    case RMT_CLOCK_REQUEST:
    case RMT_ROUND_TRIP_REPLY:
    case RMT_SHARED_VARIABLES:
      return true;
    default:
      return false;
  }
}

bool RNetDecode(QNMessage* m, RNetPacket* p) {
  *p = RNetPacket();
  m->Rewind(true);
  if (m->IsBad() || m->GetRemaining() < 1) return Drop(*p, "no type");
  p->time = m->GetTime();
  p->type = static_cast<unsigned char>(m->GetChar());
  constexpr int kMaxName = 127;
  switch (p->type) {
    case RMT_REQUEST_NEW_CAR:
      if (!Text(m, &p->car, kMaxName)) return Drop(*p, "car");
      // The value is not kept, but it has to be read to bring the read position to the grid byte.
      m->GetInt();
      if (!Grid(m, &p->grid)) return Drop(*p, "grid");
      if (!Text(m, &p->driver, kMaxName) || !Text(m, &p->player, kMaxName))
        return Drop(*p, "driver");
      p->objectId = m->GetInt();
      if (!Text(m, &p->setup, kMaxName)) return Drop(*p, "setup");
      break;
    case RMT_NEW_CAR:
      p->accepted = m->GetChar() != 0;
      if (!p->accepted) {
        if (!Text(m, &p->text, RNetPacket::kMaxText)) return Drop(*p, "reason");
        break;
      }
      if (!Text(m, &p->car, kMaxName)) return Drop(*p, "car");
      p->owner = static_cast<unsigned char>(m->GetChar());
      p->objectId = m->GetInt();
      if (!Grid(m, &p->grid)) return Drop(*p, "grid");
      if (!Text(m, &p->driver, kMaxName) || !Text(m, &p->player, kMaxName) ||
          !Text(m, &p->setup, kMaxName))
        return Drop(*p, "names");
      break;
    case RMT_CAR_STATE: {
      // The wheel count is not sent; it follows from the length. The fixed part is 77 bytes and a
      // wheel takes 20, so 157 remaining bytes leave 80, which is 4 wheels, while 167 leave 90 and
      // are dropped. The upper limit keeps the loop below inside wheel[].
      const int rest = m->GetRemaining() - RNetPacket::kCarStateFixed;
      if (rest < 0 || rest % (4 * RNetPacket::kWheelFloats) != 0 ||
          rest / (4 * RNetPacket::kWheelFloats) > RNetPacket::kMaxWheels)
        return Drop(*p, "length");
      p->wheels = rest / (4 * RNetPacket::kWheelFloats);
      p->objectId = m->GetInt();
      m->GetFloats(p->position, 3);
      m->GetFloats(p->orientation, 4);
      m->GetFloats(p->velocity, 3);
      m->GetFloats(p->acceleration, 3);
      for (int w = 0; w < p->wheels; w++)
        m->GetFloats(p->wheel[w], RNetPacket::kWheelFloats);
      p->rpm = m->GetFloat();
      p->throttle = m->GetFloat();
      p->brake = m->GetFloat();
      p->bits = static_cast<unsigned char>(m->GetChar());
      p->torque = m->GetFloat();
      p->raceFlags = m->GetInt();
      // The wheel rows lie one after another in memory, so wheels * 5 floats from the first one
      // cover just the wheels that were sent.
      if (!Finite(p->position, 3) || !Finite(p->orientation, 4) || !Finite(p->velocity, 3) ||
          !Finite(p->acceleration, 3) || !Finite(&p->wheel[0][0], p->wheels * 5) ||
          !std::isfinite(p->rpm) || !std::isfinite(p->throttle) || !std::isfinite(p->brake) ||
          !std::isfinite(p->torque))
        return Drop(*p, "not a number");
      // Squared length of the quaternion, 1 for a proper rotation. The limits leave room for
      // rounding but drop an all-zero one, which has no direction.
      const float q = p->orientation[0] * p->orientation[0] + p->orientation[1] * p->orientation[1] +
                      p->orientation[2] * p->orientation[2] + p->orientation[3] * p->orientation[3];
      if (q < 0.5f || q > 1.5f) return Drop(*p, "orientation");
      break;
    }
    case RMT_REMOVE_CAR:
      if (!Grid(m, &p->grid)) return Drop(*p, "grid");
      break;
    case RMT_CAR_POSE:
      if (!Grid(m, &p->grid)) return Drop(*p, "grid");
      m->GetChar();
      m->GetFloats(p->position, 3);
      m->GetFloats(p->velocity, 3);
      m->GetFloats(p->spin, 3);
      m->GetFloats(p->orientation, 4);
      if (!Finite(p->position, 3) || !Finite(p->velocity, 3) || !Finite(p->spin, 3) ||
          !Finite(p->orientation, 4))
        return Drop(*p, "not a number");
      break;
    case RMT_CAR_VELOCITY:
      if (!Grid(m, &p->grid)) return Drop(*p, "grid");
      m->GetFloats(p->velocity, 3);
      if (!Finite(p->velocity, 3)) return Drop(*p, "not a number");
      break;
    case RMT_TIME_REQUEST:
    case RMT_TIME_REPLY:
    case RMT_CLIENT_STATUS:
    case RMT_CLOCK_REQUEST:
      p->ints[0] = m->GetInt();
      break;
    case RMT_CLOCK_REPLY:
    case RMT_ROUND_TRIP_REQUEST:
    case RMT_ROUND_TRIP_REPLY:
      p->ints[0] = m->GetInt();
      p->ints[1] = m->GetInt();
      break;
    case RMT_OBJECT_ID_BATCH:
      p->ints[0] = m->GetInt();
      p->ints[1] = m->GetInt();
      p->ints[2] = m->GetInt();
      if (p->ints[1] <= 0) return Drop(*p, "object id");
      break;
    case RMT_CHAT:
      p->owner = m->GetInt();
      if (!Text(m, &p->text, RNetPacket::kMaxText)) return Drop(*p, "text");
      break;
    case RMT_COMMAND:
      if (!Text(m, &p->text, RNetPacket::kMaxText)) return Drop(*p, "text");
      break;
    case RMT_NEXT_GRID:
      p->count = m->GetInt();
      // Checked before the loop because objectIds has kMaxGrid places: a count of 50 fills it, and
      // 0 is valid.
      if (p->count < 0 || p->count > RNetPacket::kMaxGrid) return Drop(*p, "count");
      for (int i = 0; i < p->count; i++)
        p->objectIds[i] = m->GetInt();
      break;
    case RMT_LAP_ORDER:
      // The length is all that is checked; the order itself is not copied into the packet.
      if (m->GetRemaining() < RNetPacket::kLapOrderBytes) return Drop(*p, "length");
      break;
    case RMT_SHARED_VARIABLES:
      // The records stay in the message, unchecked here, so the packet is of use for them only
      // while the message still holds its payload.
      p->recordsOffset = m->GetIndex();
      p->recordsLength = m->GetRemaining();
      break;
    case RMT_CLOSE_CONNECTION:
    case RMT_REQUEST_CARS:
      break;
    default:
      return Drop(*p, "unknown type");
  }
  // Catches the cases that read without testing, such as a clock reply that carries one int
  // instead of two.
  if (m->IsBad()) return Drop(*p, "too short");
  return true;
}
