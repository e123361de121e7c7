/*
 * Records the race into a ring buffer of timed frames, plays it back at a given time, and saves
 * and loads it as a file. A frame is a 16-bit length, a 32-bit time and a run of commands; the
 * Record methods append these through AddChunk(), which opens a frame when none is open, and
 * EndFrame() makes it readable. Frames run from first to current, with wrapEnd marking where the
 * older part ends after a wrap, while the open frame lies between current and write. Seek() sets
 * the cars from the frame at or before a time and then blends them towards the next one.
 * CommandBytes() holds the command sizes that recording, playback and validation must agree on.
 */
#include "sim/race/rreplay.h"

#include <cctype>
#include <cmath>
#include <new>
#include <cstdio>
#include <cstring>
#include <vector>

#include "naxo/core/qdebug.h"
#include "sim/race/rbytes.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qinfo.h"
#include "sim/race/rmanager.h"
#include "sim/race/rreplayhost.h"
#include "sim/race/rscene.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rdrivelinecomp.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rsteeringwheel.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"
#include "zq/math/dmatrix4.h"
#include "zq/math/dquat.h"

namespace {

// Bytes of a command with its id, or -1 when its size is not known (a car state of no car).
int CommandBytes(int id, int version, int wheels) {
  // The size depends on the layout version: 2.x car states carry a full velocity, skid and brake
  // bits and the gear, and 2.x skid points an intensity. For four wheels a state takes 54 + 48 =
  // 102 bytes, against 42 + 48 = 90 in the older layout.
  const bool v2 = version >= 200;
  switch (id) {
    case RReplay::CMD_SELECT_CAR:
    case RReplay::CMD_SKID_START:
    case RReplay::CMD_SKID_END:
      return 4;
    case RReplay::CMD_CAR_POSITION:
      return 14;
    case RReplay::CMD_CAR_STATE:
      if (wheels < 0) return -1;
      return (v2 ? 54 : 42) + 12 * wheels;
    case RReplay::CMD_SMOKE:
      return 30;
    case RReplay::CMD_SKID_POINT:
      return v2 ? 20 : 16;
    case RReplay::CMD_CAR_JOINED:
      return 70;
    default:
      // An unknown id counts as two bytes, so a reader steps over the id alone and goes on with
      // the next one.
      return 2;
  }
}

void LowerCase(char* s) {
  for (; *s; s++)
    *s = static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
}

// A 64-byte name field that ends inside its field.
bool TakeName(const std::uint8_t* field, char* out) {
  // A field without a terminating zero is refused, because LowerCase() and later users would run
  // past its end.
  const void* end = std::memchr(field, 0, RReplay::kNameBytes);
  if (!end) return false;
  std::memcpy(out, field, RReplay::kNameBytes);
  LowerCase(out);
  return true;
}

float Lerp(float from, float to, float d) {
  return from + d * (to - from);
}

}  // namespace

RReplay::RReplay(RReplayHost* h) : host(h) {}

RReplay::~RReplay() = default;

bool RReplay::Create() {
  buffer.reset();
  const QInfo* ini = host ? host->GetMainIni() : nullptr;
  if (ini && !ini->GetBool("replay.enable", true)) {
    // Recording switched off by the settings is not an error: the call succeeds, but there is no
    // buffer.
    flags &= ~RECORDING;
    return true;
  }
  // The flag has to be set before SetSize(), which returns at once when IsEnabled() is false.
  flags |= RECORDING;
  const int wanted = ini ? ini->GetInt("replay.size", kDefaultSize) : size;
  SetSize(wanted);
  // The nothrow form turns a failed allocation into a null pointer, so Create() can return false
  // instead of throwing.
  buffer.reset(new (std::nothrow) std::uint8_t[static_cast<size_t>(size)]);
  if (!buffer) return false;
  std::memset(buffer.get(), 0, static_cast<size_t>(size));
  Clear();
  return true;
}

void RReplay::SetSize(int bytes) {
  if (!IsEnabled()) return;
  if (buffer) {
    // Changing the size drops an existing buffer along with its recording, and Create() is needed
    // again before anything can be added.
    qwarn("RReplay::SetSize() called AFTER creation");
    buffer.reset();
  }
  if (bytes < kMinSize) {
    qwarn("Minimum replay buffer size is %d, corrected from specified %d bytes", kMinSize, bytes);
    bytes = kMinSize;
  }
  size = bytes;
}

void RReplay::Destroy() {
  buffer.reset();
  first = current = write = 0;
  wrapEnd = baseFrame = nextFrame = -1;
}

void RReplay::Clear() {
  // New recordings use layout 2.01. A loaded file may have set another version, which must not be
  // applied to frames recorded from now on.
  loadedVersion = 201;
  first = current = write = 0;
  wrapEnd = baseFrame = nextFrame = -1;
  lastPlayedTime = 0;
  lastSeekTime = 0;
  flags &= ~FRAME_OPEN;
  if (buffer) WriteEndMark();
}

void RReplay::WriteEndMark() {
  // A length of zero at current ends the walk for readers. It is overwritten by the header of the
  // next frame.
  if (current + 2 <= size) rPutI16(buffer.get() + current, 0);
}

// Recording.

void RReplay::BeginFrame(int timeMs) {
  if (!IsEnabled()) return;
  if (timeMs == -1) timeMs = host ? host->GetSimTime() : 0;
  // The flag must be set before AddChunk(), which calls BeginFrame() itself when no frame is open;
  // otherwise the two would call each other without end.
  flags |= FRAME_OPEN;
  std::uint8_t head[kFrameHeader];
  // The length stays 0 until EndFrame() fills it in, so an open frame does not look like a
  // finished one.
  rPutI16(head, 0);
  rPutI32(head + 2, timeMs);
  AddChunk(head, kFrameHeader);
}

void RReplay::EndFrame() {
  if (!IsEnabled() || !(flags & FRAME_OPEN) || !buffer) return;
  const int length = write - current;
  // A frame that holds nothing beyond its header is taken back by returning write to current.
  // Moving current to write is what adds a filled frame to the recording.
  if (length > kFrameHeader) {
    rPutI16(buffer.get() + current, length);
    current = write;
  } else {
    write = current;
  }
  flags &= ~FRAME_OPEN;
  WriteEndMark();
}

void RReplay::DropFirst() {
  const int len = FrameLen(first);
  int next = first + len;
  // A length of zero or less cannot be followed, so everything up to current is given up.
  if (len <= 0) next = current;
  if (wrapEnd >= 0 && next == wrapEnd) {
    // Past the wrap the recording is what lies from the buffer start.
    next = 0;
    wrapEnd = -1;
  }
  first = next;
}

// Appends bytes to the open frame and makes room by dropping the oldest frames. A chunk stays in
// one piece, so data that must not be split between frames has to come in a single call.
void RReplay::AddChunk(const void* bytes, int count) {
  if (!IsEnabled()) return;
  if (!buffer) {
    qerr("RReplay:AddChunk() called before Create()");
    return;
  }
  if (count <= 0) return;
  if (!(flags & FRAME_OPEN)) BeginFrame(-1);
  // A frame's length is 16 bits: a full frame is closed and the rest goes into a new frame of
  // the same time.
  if (write - current + count > kMaxFrame && write - current > kFrameHeader) {
    const int t = ReadInt(current + 2);
    EndFrame();
    BeginFrame(t);
  }
  // The two extra bytes are reserved for the end mark. A frame that could not fit even into an
  // empty buffer is refused before anything is moved.
  if (write - current + count + 2 > size) {
    qerr("RReplay:AddChunk(); %d bytes do not fit the buffer", count);
    return;
  }
  // Wrap: the open frame moves to the buffer start.
  if (write + count + 2 > size) {
    // With a buffer of 1000 bytes, current 900, write 960 and a chunk of 50, the end would be
    // 1012. The 60 open bytes then move to the start, wrapEnd becomes 900, current 0 and write 60.
    const int n = write - current;
    // Frames still left behind the old wrap are the oldest and go first.
    if (wrapEnd >= 0 && first > current) {
      first = 0;
      wrapEnd = -1;
    }
    // Frames that begin inside the first n bytes would be overwritten by the move, so they are
    // dropped beforehand.
    while (first != current && first < n)
      DropFirst();
    if (first == current) {
      first = 0;  // nothing older is left
      wrapEnd = -1;
    } else {
      wrapEnd = current;
    }
    // Source and target may overlap when the open frame is long, which memcpy does not allow.
    std::memmove(buffer.get(), buffer.get() + current, static_cast<size_t>(n));
    current = 0;
    write = n;
  }
  // Overrun: the oldest frames give way ahead of the write position.
  while (wrapEnd >= 0 && first > write && first - write < count + 2)
    DropFirst();
  std::memcpy(buffer.get() + write, bytes, static_cast<size_t>(count));
  write += count;
}

void RReplay::AddShort(int v) {
  std::uint8_t b[2];
  rPutI16(b, v);
  AddChunk(b, 2);
}

void RReplay::AddInt(int v) {
  std::uint8_t b[4];
  rPutI32(b, v);
  AddChunk(b, 4);
}

void RReplay::AddFloat(float v) {
  std::uint32_t u;
  // The float travels as its bit pattern, so no precision is lost and rGetF32() can read it back.
  std::memcpy(&u, &v, 4);
  AddInt(static_cast<int>(u));
}

void RReplay::AddVector(const DVector3& v) {
  AddFloat(v.x);
  AddFloat(v.y);
  AddFloat(v.z);
}

void RReplay::AddQuaternion(const DQuat& q) {
  AddFloat(q.w);
  AddFloat(q.x);
  AddFloat(q.y);
  AddFloat(q.z);
}

// The commands that follow in the same frame refer to this car. PlayFrame() starts each frame with
// no car selected, so the selection has to be repeated in every frame.
void RReplay::SelectCar(int carIndex) {
  AddShort(CMD_SELECT_CAR);
  AddShort(carIndex);
}

void RReplay::RecordCarPosition(const RCar* car) {
  if (!car || !car->GetBody()) return;
  AddShort(CMD_CAR_POSITION);
  AddVector(car->GetBody()->position);
}

void RReplay::RecordCarState(const RCar* car) {
  if (!IsEnabled() || !car || !car->GetBody()) return;
  const RBody* body = car->GetBody();
  // The size comes from the same function that the reader uses. The order of the fields below has
  // to match PlayState(), which reads them one after another without any tags.
  const int n = car->GetWheelCount();
  // One chunk, so that the state never splits across frames.
  std::vector<std::uint8_t> b(static_cast<size_t>(CommandBytes(CMD_CAR_STATE, 201, n)));
  std::uint8_t* p = b.data();
  // The lambda moves p along by itself; the 16-bit writes around it have to do so by hand.
  auto f32 = [&](float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    rPutI32(p, static_cast<std::int32_t>(u));
    p += 4;
  };
  rPutI16(p, CMD_CAR_STATE);
  p += 2;
  f32(body->position.x);
  f32(body->position.y);
  f32(body->position.z);
  const DQuat q = BodyQuat(body);
  f32(q.w);
  f32(q.x);
  f32(q.y);
  f32(q.z);
  f32(car->GetSteeringWheel() ? car->GetSteeringWheel()->GetAngle() : 0.0f);
  float skid = 0;
  for (int i = 0; i < n; i++)
    f32(car->GetWheel(i)->centre.y);
  for (int i = 0; i < n; i++)
    f32(car->GetWheel(i)->rotAngle);
  for (int i = 0; i < n; i++) {
    const RWheel* w = car->GetWheel(i);
    f32(w->GetRotationalVelocity());
    skid += std::fabs(w->skidIntensityLat) + std::fabs(w->skidIntensityLong);
  }
  f32(car->GetEngine() ? car->GetEngine()->GetRPM() : 0.0f);
  f32(body->velocity.x);
  f32(body->velocity.y);
  f32(body->velocity.z);
  // The skid of all wheels is summed, limited to 1 and stored in the low 15 bits as 0 to 8191; bit
  // 15 tells whether the brakes are on. A sum of 0.5 becomes 4095, which playback turns back into
  // about 0.49994.
  int bits = static_cast<int>((skid < 1 ? skid : 1.0f) * 8191.0f) & 0x7FFF;
  if (car->GetBrakes() > 0) bits |= 0x8000;
  rPutI16(p, bits);
  p += 2;
  rPutI16(p, car->GetGearBox() ? car->GetGearBox()->GetGear() : 0);
  AddChunk(b.data(), static_cast<int>(b.size()));
}

void RReplay::RecordSmoke(const RCar* car, const DVector3& pos, const DVector3& velocity,
                          float factor) {
  if (!IsEnabled() || !car) return;
  // A smoke command carries no car of its own, so the car is selected right before it.
  SelectCar(car->GetIndex());
  AddShort(CMD_SMOKE);
  AddVector(pos);
  AddVector(velocity);
  AddFloat(factor);
}

void RReplay::RecordSkidStart(int strip) {
  AddShort(CMD_SKID_START);
  AddShort(strip);
}

// The point names its strip but no car. Playback takes the width from the selected car and drops
// the point without one, so SelectCar() has to come earlier in the same frame.
void RReplay::RecordSkidPoint(int strip, const DVector3& pos, float intensity) {
  AddShort(CMD_SKID_POINT);
  AddShort(strip);
  AddVector(pos);
  AddFloat(intensity);
}

void RReplay::RecordSkidEnd(int strip) {
  AddShort(CMD_SKID_END);
  AddShort(strip);
}

void RReplay::RecordText(const char* text, int value) {
  if (!IsEnabled()) return;
  // The field has a fixed size and is zeroed first, so a short or null text is padded. A longer
  // text is cut to fit with its terminating zero. Playback steps over this command.
  std::uint8_t b[70] = {};
  rPutI16(b, CMD_CAR_JOINED);
  if (text) std::snprintf(reinterpret_cast<char*>(b + 2), kNameBytes, "%s", text);
  rPutI32(b + 66, value);
  AddChunk(b, 70);
}

DQuat RReplay::BodyQuat(const RBody* body) {
  // ToQuat() works on a 4 x 4 matrix, so the body's 3 x 3 rotation is copied into its upper left
  // corner.
  DMatrix4 full;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      full.Set(r, c, body->R.Get(r, c));
  DQuat q;
  full.ToQuat(q);
  return q;
}

// Walking the recording.

int RReplay::FrameLen(int frame) const {
  // An offset outside the buffer gives 0, which the walking methods take as the end of the
  // recording.
  if (!buffer || frame < 0 || frame + 2 > size) return 0;
  return rGetI16(buffer.get() + frame);
}

int RReplay::ReadInt(int at) const {
  if (!buffer || at < 0 || at + 4 > size) return 0;
  return rGetI32(buffer.get() + at);
}

int RReplay::GetReplaySize() const {
  if (IsEmpty()) return 0;
  // After a wrap the recording is in two pieces. With first 300, wrapEnd 900 and current 200 it
  // holds 600 + 200 = 800 bytes.
  if (wrapEnd >= 0 && first > current) return (wrapEnd - first) + current;
  return current - first;
}

// Steps to the following closed frame and returns -1 after the last one. Going from wrapEnd to 0
// must come before the test against current, which is itself 0 right after a wrap.
int RReplay::GetNextFrame(int frame) const {
  if (frame < 0 || frame == current) return -1;
  const int len = FrameLen(frame);
  if (len <= 0) return -1;
  int next = frame + len;
  if (wrapEnd >= 0 && next == wrapEnd) next = 0;
  if (next == current) return -1;
  return next;
}

int RReplay::GetFrameTime(int frame) const {
  if (!IsEnabled() || frame < 0) return 0;
  return ReadInt(frame + 2);
}

int RReplay::GetFrameLength(int frame) const {
  if (IsEmpty() || frame < 0 || frame == current) return 0;
  const bool wrapped = wrapEnd >= 0 && first > current;
  // In a wrapped recording the valid offsets are first up to wrapEnd and 0 up to current; what
  // lies between is free or belongs to the open frame.
  const bool inside = wrapped ? (frame >= first && frame < wrapEnd) || frame < current
                              : frame >= first && frame < current;
  if (!inside) {
    qdbg("RReplay:GetFrameLength(); frame %d outside %d..%d\n", frame, first, current);
    return 0;
  }
  return FrameLen(frame);
}

int RReplay::GetStartTime() const {
  if (!IsEnabled() || IsEmpty()) return 0;
  return GetFrameTime(first);
}

int RReplay::GetEndTime() const {
  if (!IsEnabled() || IsEmpty()) return 0;
  int t = GetFrameTime(first);
  // No end time is kept, so the frames are walked one by one and the cost grows with the
  // recording. A time of 0 after the first frame counts as the end.
  for (int f = GetNextFrame(first); f >= 0; f = GetNextFrame(f)) {
    const int ft = GetFrameTime(f);
    if (ft == 0) break;
    t = ft;
  }
  return t;
}

int RReplay::GetFrameCount() const {
  int n = 0;
  for (int f = GetFirstFrame(); f >= 0; f = GetNextFrame(f))
    n++;
  return n;
}

int RReplay::FindFrame(int t) const {
  int found = -1;
  for (int f = GetFirstFrame(); f >= 0; f = GetNextFrame(f)) {
    // The walk stops at the first later frame, which relies on times that do not decrease. With
    // frames at 0, 100 and 200 ms, time 150 finds the one at 100. A time before the first frame
    // gives -1.
    if (GetFrameTime(f) > t) break;
    found = f;
  }
  return found;
}

// Playback.

bool RReplay::Seek(int t) {
  if (IsEmpty()) return false;
  const int base = FindFrame(t);
  if (base < 0) {
    qdbg("No frame to play\n");
    return false;
  }
  const int next = GetNextFrame(base);
  // Playback needs a frame on both sides of t, so a time at or after the last frame returns false
  // and leaves the cars as they are.
  if (next < 0) return false;
  // baseFrame has to be set before the calls below, because PlayFrame() takes the start time of
  // its blend from it.
  baseFrame = base;
  nextFrame = next;
  // The order matters: the base frame sets the cars to stored values, and the next frame blends
  // from whatever the cars hold at that moment.
  PlayFrame(base, t, false);
  PlayFrame(next, t, true);
  RScene* scene = host ? host->GetScene() : nullptr;
  if (scene)
    for (int i = 0; i < scene->GetCarCount(); i++) {
      RCar* car = scene->GetCar(i);
      for (int w = 0; w < car->GetWheelCount(); w++)
        car->GetWheel(w)->PreStep();
    }
  return true;
}

// The caller guarantees a car: without one CommandBytes() gives -1 and PlayFrame() stops before it
// gets here. The whole state is read first, in the order RecordCarState() wrote it, and then
// either set directly or blended by d.
void RReplay::PlayState(RCar* car, int at, bool interpolate, float d, float s) {
  const std::uint8_t* p = buffer.get() + at;
  auto f32 = [&]() {
    const float v = rGetF32(p);
    p += 4;
    return v;
  };
  const bool v2 = loadedVersion >= 200;
  const int n = car->GetWheelCount();
  RBody* body = car->GetBody();
  DVector3 pos;
  pos.x = f32();
  pos.y = f32();
  pos.z = f32();
  DQuat q;
  q.w = f32();
  q.x = f32();
  q.y = f32();
  q.z = f32();
  const float steer = f32();
  float height[RCar::kMaxWheels], angle[RCar::kMaxWheels], spin[RCar::kMaxWheels];
  for (int i = 0; i < n; i++)
    height[i] = f32();
  for (int i = 0; i < n; i++)
    angle[i] = f32();
  for (int i = 0; i < n; i++)
    spin[i] = f32();
  const float rpm = f32();
  DVector3 velocity;
  float vz = 0;
  int bits = 0, gear = 0;
  if (v2) {
    velocity.x = f32();
    velocity.y = f32();
    velocity.z = f32();
    bits = static_cast<std::uint16_t>(rGetI16(p));
    gear = static_cast<std::uint16_t>(rGetI16(p + 2));
  } else {
    // The older layout stores just the z part of the velocity, so x and y keep what the body has.
    vz = f32();
  }
  REngine* engine = car->GetEngine();
  RSteeringWheel* steering = car->GetSteeringWheel();
  if (!interpolate) {
    car->SetPosition(pos);
    car->SetRotation(q);
    if (steering) steering->SetAngle(steer);
    for (int i = 0; i < n; i++) {
      RWheel* w = car->GetWheel(i);
      w->SetCentreHeight(height[i]);
      w->rotAngle = angle[i];
      w->SetSpin(spin[i]);
    }
    if (engine) engine->SetRPM(rpm);
    if (v2) {
      if (car->GetGearBox()) car->GetGearBox()->SetGear(gear);
      car->SetVelocity(velocity);
      // The file holds one skid value for the whole car. Wheel 0 gets it and the others are
      // cleared, so no intensity from before the seek remains.
      for (int i = 0; i < n; i++)
        car->GetWheel(i)->skidIntensityLat = car->GetWheel(i)->skidIntensityLong = 0;
      if (n > 0) car->GetWheel(0)->skidIntensityLat = (bits & 0x7FFF) * 0.000122085f;
      car->SetBrakeInput((bits & 0x8000) ? 0.5f : 0.0f);
    } else {
      car->SetVelocity(DVector3(body->velocity.x, body->velocity.y, vz));
      for (int i = 0; i < n; i++)
        car->GetWheel(i)->skidIntensityLat = car->GetWheel(i)->skidIntensityLong = 0;
      car->SetBrakeInput(0);
    }
    return;
  }
  car->SetPosition(DVector3(Lerp(body->position.x, pos.x, d), Lerp(body->position.y, pos.y, d),
                            Lerp(body->position.z, pos.z, d)));
  DQuat blended;
  // Rotations are blended by Slerp between quaternions, since blending matrix elements would not
  // give a pure rotation.
  BodyQuat(body).Slerp(q, d, blended);
  car->SetRotation(blended);
  if (steering) steering->SetAngle(Lerp(steering->GetAngle(), steer, d));
  for (int i = 0; i < n; i++) {
    RWheel* w = car->GetWheel(i);
    w->SetCentreHeight(Lerp(w->centre.y, height[i], d));
    const float old = w->rotAngle;
    // The angle is not blended with the stored one but turned on from the base frame: at 0.05 s
    // with a spin of 20 it grows by 1.0. Plain blending would go wrong where a stored angle jumps
    // back after a full turn.
    w->rotAngle = old + s * spin[i];
    // Exactly at the base time s is 0. The division is then skipped and the spin set by the base
    // frame remains.
    if (s > 0.00001f) {
      const float change = w->rotAngle - old;
      w->SetSpin(change > 0.00001f ? change / s : 0.0f);
    }
  }
  // Stored files rely on this blend (away from the current value, not towards the stored).
  if (engine) engine->SetRPM(rpm + d * (rpm - engine->GetRPM()));
  if (v2) {
    car->SetVelocity(DVector3(Lerp(body->velocity.x, velocity.x, d),
                              Lerp(body->velocity.y, velocity.y, d),
                              Lerp(body->velocity.z, velocity.z, d)));
    if (n > 0) {
      const float stored = (bits & 0x7FFF) * 0.000122085f;
      RWheel* w0 = car->GetWheel(0);
      w0->skidIntensityLat = stored + d * (stored - w0->skidIntensityLat);
    }
  } else {
    car->SetVelocity(
        DVector3(body->velocity.x, body->velocity.y, vz + d * (vz - body->velocity.z)));
  }
  RGearBox* gearbox = car->GetGearBox();
  if (gearbox && gearbox->GetChild(0) && n > 0) {
    // The gearbox speed is derived from the car's speed: speed / radius gives the wheel's
    // rotation, times the ratio of child 0. Wheel 2 serves as reference when there are at least
    // three wheels.
    const RWheel* w = car->GetWheel(n >= 3 ? 2 : 0);
    if (w->GetRadius() > 0)
      gearbox->SetRotationalVelocity(body->velocity.Length() * gearbox->GetChild(0)->GetRatio() /
                                     w->GetRadius());
  }
}

void RReplay::PlayFrame(int frame, int t, bool interpolate) {
  const int len = FrameLen(frame);
  if (len <= kFrameHeader || frame + len > size) return;
  const int frameTime = GetFrameTime(frame);
  const int baseTime = baseFrame >= 0 ? GetFrameTime(baseFrame) : frameTime;
  float d = 0, s = 0;
  if (interpolate && frameTime != baseTime) {
    // d is the share of the way to the next frame and s the seconds since the base frame. With
    // frames at 1000 and 1100 ms and t = 1025, d is 0.25 and s is 0.025. Equal times leave both at
    // 0, which also avoids a division by zero.
    d = static_cast<float>(t - baseTime) / static_cast<float>(frameTime - baseTime);
    s = static_cast<float>(t - baseTime) / 1000.0f;
  }
  // Smoke and skid marks add something to the scene instead of setting a state. They run for the
  // base frame alone, and not again while repeated seeks stay at the same frame time.
  const bool oneShot = !interpolate && frameTime != lastPlayedTime;
  RScene* scene = host ? host->GetScene() : nullptr;
  RCar* car = nullptr;
  const std::uint8_t* b = buffer.get();
  const int end = frame + len;
  int at = frame + kFrameHeader;
  const int version = loadedVersion;
  while (at + 2 <= end) {
    const int id = rGetI16(b + at);
    const int bytes = CommandBytes(id, version, car ? car->GetWheelCount() : -1);
    // A car state without a car has an unknown size, so the next command cannot be found and the
    // rest of the frame is left out. A command that would run past the frame ends the loop too.
    if (bytes < 0 || at + bytes > end) break;
    const std::uint8_t* p = b + at + 2;
    switch (id) {
      case CMD_SELECT_CAR:
        car = scene ? scene->GetCar(rGetI16(p)) : nullptr;
        break;
      case CMD_CAR_POSITION:
        if (car) {
          const DVector3 stored(rGetF32(p), rGetF32(p + 4), rGetF32(p + 8));
          const DVector3& now = car->GetBody()->position;
          car->SetPosition(interpolate ? DVector3(Lerp(now.x, stored.x, d), Lerp(now.y, stored.y, d),
                                                  Lerp(now.z, stored.z, d))
                                       : stored);
        }
        break;
      case CMD_CAR_STATE:
        PlayState(car, at + 2, interpolate, d, s);
        break;
      case CMD_SMOKE:
        if (oneShot && host) {
          RCar* who = car ? car : (scene ? scene->GetFocusCar() : nullptr);
          if (who) host->EmitSmoke(who, DVector3(rGetF32(p), rGetF32(p + 4), rGetF32(p + 8)));
        }
        break;
      case CMD_SKID_START:
        if (oneShot && host) host->StartSkidStrip(rGetI16(p));
        break;
      case CMD_SKID_POINT:
        if (oneShot && host && car && car->GetWheelCount() > 0)
          host->AddSkidPoint(rGetI16(p), DVector3(rGetF32(p + 2), rGetF32(p + 6), rGetF32(p + 10)),
                             version >= 200 ? rGetF32(p + 14) : 1.0f, car->GetWheel(0)->width);
        break;
      case CMD_SKID_END:
        if (oneShot && host) host->EndSkidStrip(rGetI16(p));
        break;
      case CMD_CAR_JOINED:
        break;
      default:
        qerr("Replay command id %d unknown!", id);
        break;
    }
    at += bytes;
  }
  if (!interpolate) {
    lastPlayedTime = frameTime;
    lastSeekTime = t;
  }
}

// Files.

bool RReplay::ValidateData(const std::uint8_t* data, int length, int version, const int* wheels,
                           int count) {
  // Follows the frames and commands by the same sizes as PlayFrame(), but without a scene;
  // wheels[] gives the wheel count by car index. Empty data passes.
  int at = 0;
  while (at < length) {
    if (length - at < kFrameHeader) return false;
    const int len = rGetI16(data + at);
    if (len <= kFrameHeader || len > kMaxFrame || len > length - at) return false;
    const int end = at + len;
    int c = at + kFrameHeader;
    int selected = -1;
    while (c < end) {
      if (end - c < 2) return false;
      const int id = rGetI16(data + c);
      if (id == CMD_SELECT_CAR && end - c >= 4) {
        const int index = rGetI16(data + c + 2);
        // An index outside the list leaves the size of a car state unknown, as a missing car does
        // in PlayFrame().
        selected = index >= 0 && index < count ? wheels[index] : -1;
      }
      const int bytes = CommandBytes(id, version, selected);
      if (bytes < 0) break;  // playback stops reading this frame here as well
      if (bytes > end - c) return false;
      c += bytes;
    }
    at = end;
  }
  return true;
}

bool RReplay::Save(const char* path, int fromMs, int toMs) const {
  if (!IsEnabled()) return false;
  const char* track = host ? host->GetTrackName() : nullptr;
  if (!track) {
    qwarn("RReplay:Save(); no track loaded");
    return false;
  }
  // host needs no further test here, because a track name could only come from a host.
  RScene* scene = host->GetScene();
  const int cars = scene ? scene->GetCarCount() : 0;
  // The zero fill pads the name fields, which lie one after another between the fixed header and
  // the "DATA" tag.
  std::vector<std::uint8_t> head(kHeaderBytes + kNameBytes * cars + 4, 0);
  std::memcpy(head.data(), "RPLY", 4);
  // The version of the frames' layout: a loaded older recording stays readable when saved.
  rPutI16(head.data() + 4, loadedVersion % 100);
  rPutI16(head.data() + 6, loadedVersion / 100);
  std::snprintf(reinterpret_cast<char*>(head.data() + 8), kNameBytes, "%s", track);
  const QInfo* ini = host->GetMainIni();
  rPutI32(head.data() + 72, ini ? ini->GetInt("replay.interval", 100) : 100);
  rPutI32(head.data() + 76, cars);
  for (int i = 0; i < cars; i++)
    std::snprintf(reinterpret_cast<char*>(head.data() + kHeaderBytes + kNameBytes * i), kNameBytes,
                  "%s", scene->GetCar(i)->GetFolderName());
  std::memcpy(head.data() + kHeaderBytes + kNameBytes * cars, "DATA", 4);

  QFile file(path, QFile::WRITE | QFile::SAFE);
  if (!file.IsOpen()) {
    qwarn("RReplay:Save(%s); can't open for writing", path ? path : "");
    return false;
  }
  bool ok = file.Write(head.data(), static_cast<int>(head.size())) == static_cast<int>(head.size());
  int start = fromMs == -1 ? GetFirstFrame() : FindFrame(fromMs);
  if (start < 0) start = GetFirstFrame();  // a start before the recording takes all of it
  const int end = toMs == -1 ? -1 : FindFrame(toMs);
  qdbg("startFrame: %d, endFrame: %d\n", start, end);
  // Frames are written in the order of the walk, so a wrapped recording becomes one straight run
  // in the file, and Load() can put it at offset 0. The frame found for toMs ends the loop and is
  // not written itself.
  for (int f = start; ok && f >= 0; f = GetNextFrame(f)) {
    if (f == end) break;
    if (f != start && GetFrameTime(f) == 0) {
      qdbg("  breaking on last frame\n");
      break;
    }
    const int len = FrameLen(f);
    ok = file.Write(buffer.get() + f, len) == len;
  }
  // Close() stands first so that it runs even after a failed write, and its own failure counts as
  // well.
  ok = file.Close() && ok;
  if (!ok) qwarn("RReplay:Save(%s); write failed, the file is not saved", path);
  return ok;
}

bool RReplay::LoadHeader(const char* path, RReplayHeader* h) {
  qdbg("RReplay:LoadHeader(%s)\n", path ? path : "");
  QFile file(path, QFile::READ);
  if (!file.IsOpen() || !h) return false;
  std::uint8_t b[kHeaderBytes];
  if (file.Read(b, kHeaderBytes) != kHeaderBytes) return false;
  std::memcpy(h->tag, b, 4);
  h->minor = rGetI16(b + 4);
  h->major = rGetI16(b + 6);
  if (!TakeName(b + 8, h->track)) return false;
  h->interval = rGetI32(b + 72);
  h->carCount = rGetI32(b + 76);
  return true;
}

bool RReplay::Load(const char* path) {
  if (!IsEnabled() || !buffer) return false;
  QFile file(path, QFile::READ);
  if (!file.IsOpen()) return false;
  const int fileSize = file.Size();
  std::uint8_t b[kHeaderBytes];
  if (file.Read(b, kHeaderBytes) != kHeaderBytes) {
    qwarn("RReplay:Load(%s); file too short", path);
    return false;
  }
  const int minor = rGetI16(b + 4), major = rGetI16(b + 6);
  // Accepted are 1.1 and every 2.x, which become 101 and 200 + x. CommandBytes() and PlayState()
  // choose the layout by testing for 200 or more.
  if (!(major == 2 || (major == 1 && minor == 1))) {
    qwarn("Version of replay (%d.%d) is incompatible (need %d[.%d])", major, minor, 2, 1);
    return false;
  }
  const int version = major * 100 + minor;
  char track[kNameBytes];
  if (!TakeName(b + 8, track) || !RManager::IsValidID(track)) {
    qwarn("RReplay:Load(%s); bad track name", path);
    return false;
  }
  const int count = rGetI32(b + 76);
  if (count < 0 || count > kMaxCars) {
    qwarn("RReplay:Load(%s); bad car count %d", path, count);
    return false;
  }
  // 84 is the 80-byte header plus the 4-byte tag, and each car adds a 64-byte name. A file of 1212
  // bytes with two cars holds 1212 - 84 - 128 = 1000 bytes of frames.
  const long dataLength = static_cast<long>(fileSize) - 84 - 64L * count;
  if (dataLength < 0) {
    qwarn("RReplay:Load(%s); file shorter than its header says", path);
    return false;
  }
  if (dataLength >= size) {
    qwarn("Replay doesn't fit into buffer (replay=%ld, buffer=%d bytes)", dataLength, size);
    return false;
  }
  char names[kMaxCars][kNameBytes];
  for (int i = 0; i < count; i++) {
    std::uint8_t field[kNameBytes];
    if (file.Read(field, kNameBytes) != kNameBytes || !TakeName(field, names[i]) ||
        !RManager::IsValidID(names[i])) {
      qwarn("RReplay:Load(%s); bad car name %d", path, i);
      return false;
    }
  }
  std::uint8_t tag[4];
  if (file.Read(tag, 4) != 4) return false;  // the tag itself is not checked
  const int L = static_cast<int>(dataLength);
  // The frames go into a separate vector first, so a short or damaged file leaves the present
  // recording untouched.
  std::vector<std::uint8_t> data(static_cast<size_t>(L));
  if (L > 0 && file.Read(data.data(), L) != L) {
    qwarn("RReplay:Load(%s); read failed", path);
    return false;
  }
  qdbg("  load %d bytes of replay data\n", L);

  // The cars, loaded beside the scene until the whole file has passed.
  RScene* scene = host ? host->GetScene() : nullptr;
  std::vector<std::unique_ptr<RCar>> loaded;
  // The list imitates the car indices as they will be once the loaded cars are added: first those
  // in the scene, then the new ones.
  int wheels[RScene::kMaxCars + kMaxCars];
  int known = 0;
  if (scene)
    for (; known < scene->GetCarCount(); known++)
      wheels[known] = scene->GetCar(known)->GetWheelCount();
  const int sceneCars = known;
  for (int i = 0; i < count; i++) {
    RCar* car = host ? host->CreateCar(names[i]) : nullptr;
    if (!car) {
      qwarn("Can't load car '%s'", names[i]);
      continue;
    }
    loaded.emplace_back(car);
    // Cars beyond the scene's limit get no entry, since AddCar() is not expected to take them.
    if (sceneCars + static_cast<int>(loaded.size()) <= RScene::kMaxCars)
      wheels[known++] = car->GetWheelCount();
  }
  if (!ValidateData(data.data(), L, version, wheels, known)) {
    qwarn("RReplay:Load(%s); damaged replay data, not loaded", path);
    return false;
  }
  if (scene)
    for (auto& car : loaded) {
      // Ownership leaves the unique_ptr before AddCar(). If the scene refuses the car, it has to
      // be deleted here.
      RCar* c = car.release();
      if (!scene->AddCar(c)) delete c;
    }

  // The zeros behind the copied data serve as the end mark, because WriteEndMark() is not called
  // here.
  std::memset(buffer.get(), 0, static_cast<size_t>(size));
  if (L > 0) std::memcpy(buffer.get(), data.data(), static_cast<size_t>(L));
  first = 0;
  current = write = L;
  wrapEnd = baseFrame = nextFrame = -1;
  lastPlayedTime = 0;
  lastSeekTime = 0;
  flags &= ~FRAME_OPEN;
  // The version is taken over together with the data, since playback and Save() both read the
  // layout from it.
  loadedVersion = version;
  if (host) host->SetRaceTrack(track);
  return true;
}
