/*
 * Stores a lap as samples whose slot number is their time, so no key carries a time of its own. A
 * car is turned into a key by MakeKey, Record puts it in its slot, and for playback Interpolate
 * blends two neighbouring slots and ApplyKey poses a car from the result. The count marks how many
 * slots are in use and bounds playback, copying and saving. Save and Load pass the same slots
 * through one buffer, a 20-byte header followed by the packed keys.
 */
#include "sim/race/rghost.h"

#include <cstring>
#include <vector>

#include "naxo/core/qdebug.h"
#include "sim/race/rbytes.h"
#include "sim/race/rreplay.h"
#include "naxo/core/qfile.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"

namespace {

// The 48 bytes are seven floats at 0 to 27, the flags at 28 and four suspension lengths at 32 to
// 47. UnpackKey reads the same offsets, with w first in the rotation, so both change together.
void PackKey(const RGhostKey& k, std::uint8_t* p) {
  const float v[7] = {k.pos.x, k.pos.y, k.pos.z, k.rot.w, k.rot.x, k.rot.y, k.rot.z};
  for (int i = 0; i < 7; i++)
    rPutF32(p + 4 * i, v[i]);
  rPutI32(p + 28, k.flags);
  for (int i = 0; i < 4; i++)
    rPutF32(p + 32 + 4 * i, k.susp[i]);
}

void UnpackKey(const std::uint8_t* p, RGhostKey* k) {
  k->pos = DVector3(rGetF32(p), rGetF32(p + 4), rGetF32(p + 8));
  k->rot = DQuat(rGetF32(p + 12), rGetF32(p + 16), rGetF32(p + 20), rGetF32(p + 24));
  k->flags = rGetI32(p + 28);
  for (int i = 0; i < 4; i++)
    k->susp[i] = rGetF32(p + 32 + 4 * i);
}

}  // namespace

RGhost::RGhost() : keys(new RGhostKey[kMaxKeys]) {}

RGhost::~RGhost() = default;

// Old keys stay in the block; with count at 0, Interpolate and Save no longer reach them.
void RGhost::Clear() {
  count = 0;
  lapTime = 0;
}

// Both blocks hold kMaxKeys entries, so the used keys fit without a new allocation.
void RGhost::CopyFrom(const RGhost& other) {
  count = other.count;
  interval = other.interval;
  lapTime = other.lapTime;
  for (int i = 0; i < count; i++)
    keys[i] = other.keys[i];
}

void RGhost::MakeKey(const RCar* car, RGhostKey* key) {
  *key = RGhostKey();
  const RBody* body = car ? car->GetBody() : nullptr;
  if (!body) return;
  key->pos = body->position;
  key->rot = RReplay::BodyQuat(body);
  // A robot brakes with a negative throttle, which reaches the car as this brake input, so
  // one test serves AI and human cars.
  if (car->GetBrakes() > 0.1f) key->flags |= RGhostKey::BRAKES;
  // Slots for wheels the car lacks keep the 0 of the fresh key.
  for (int i = 0; i < 4 && i < car->GetWheelCount(); i++)
    key->susp[i] = car->GetSuspension(i) ? car->GetSuspension(i)->length : 0.0f;
}

bool RGhost::Record(int t, const RGhostKey& key) {
  const int index = t / interval;
  // Division truncates toward zero, so -50 / 100 would pass as slot 0; the sign has to be tested
  // on t itself.
  if (t < 0) return false;
  if (index >= kMaxKeys) {
    qwarn("RGhost:Record(t %d); out of keys", t);
    return false;
  }
  keys[index] = key;
  // Writing an earlier slot again replaces the key and leaves count alone; only a later time
  // extends the lap.
  if (index + 1 > count) count = index + 1;
  return true;
}

// With an interval of 100, t = 1225 blends slots 12 and 13 with f = 0.25. Past the end k stays on
// the last slot, a and b are the same key, and the final pose is held.
RGhostKey RGhost::Interpolate(int t) const {
  int k = t / interval;
  if (k >= count) k = count - 1;
  // An empty ghost arrives here with k = -1 and gets a default key.
  if (k < 0) return RGhostKey();
  const RGhostKey& a = keys[k];
  const RGhostKey& b = k + 1 < count ? keys[k + 1] : keys[k];
  float f = static_cast<float>(t - k * interval) / static_cast<float>(interval);
  if (f < 0) f = 0;
  if (f > 1) f = 1;
  RGhostKey out;
  out.pos = a.pos + (b.pos - a.pos) * f;
  for (int i = 0; i < 4; i++)
    out.susp[i] = a.susp[i] + f * (b.susp[i] - a.susp[i]);
  a.rot.Slerp(b.rot, f, out.rot);
  // Flags cannot be blended, so the nearer key decides; at exactly 0.5 the earlier one does.
  out.flags = f > 0.5f ? b.flags : a.flags;
  return out;
}

void RGhost::ApplyKey(const RGhostKey& key, RCar* car) {
  if (!car || !car->GetBody()) return;
  car->SetPosition(key.pos);
  car->SetRotation(key.rot);
  // The 0.5 lies above the 0.1 threshold that MakeKey tests for this flag.
  car->SetBrakeInput((key.flags & RGhostKey::BRAKES) ? 0.5f : 0.0f);
  for (int i = 0; i < 4 && i < car->GetWheelCount(); i++) {
    RSuspension* s = car->GetSuspension(i);
    if (!s) continue;
    s->length = key.susp[i];
    RWheel* w = car->GetWheel(i);
    // The wheel hangs below its mount by the suspension length: a mount at 0.5 with offset 0 and
    // length 0.3 puts the centre at 0.2.
    if (w) w->SetCentreHeight(s->position.y + w->offset.y - s->length);
  }
  // Runs after the pose and all centre heights are set, and covers wheels beyond the four that a
  // key describes.
  for (int i = 0; i < car->GetWheelCount(); i++)
    car->GetWheel(i)->PreStep();
}

bool RGhost::Save(const char* path) const {
  QFile file(path, QFile::WRITE | QFile::SAFE);
  if (!file.IsOpen()) {
    qwarn("RGhost:Save(%s); can't open", path ? path : "");
    return false;
  }
  std::vector<std::uint8_t> b(20 + static_cast<size_t>(kKeyBytes) * count);
  std::memcpy(b.data(), "GHST", 4);
  rPutI32(b.data() + 4, 1);
  rPutI32(b.data() + 8, count);
  rPutI32(b.data() + 12, lapTime);
  std::memcpy(b.data() + 16, "DATA", 4);
  for (int i = 0; i < count; i++)
    PackKey(keys[i], b.data() + 20 + kKeyBytes * i);
  const bool written = file.Write(b.data(), static_cast<int>(b.size())) == static_cast<int>(b.size());
  // Close is called even after a short write, and its own failure also makes the save fail.
  const bool closed = file.Close();
  if (!written || !closed) {
    qwarn("RGhost:Save(%s); write failed", path);
    return false;
  }
  return true;
}

// The keys, count and lap time change only after every check and the read have succeeded, so a
// refused file leaves the current ghost as it was.
bool RGhost::Load(const char* path) {
  QFile file(path, QFile::READ);
  if (!file.IsOpen()) {
    qwarn("RGhost:Load(%s); can't open", path ? path : "");
    return false;
  }
  std::uint8_t head[20];
  const int got = file.Read(head, 20);
  if (got < 4 || std::memcmp(head, "GHST", 4) != 0) {
    qwarn("RGhost:Load(%s); no GHST header. Not a ghost file?", path);
    return false;
  }
  if (got < 20) {
    qwarn("RGhost:Load(%s); file too short", path);
    return false;
  }
  const int version = rGetI32(head + 4);
  if (version != 1) {
    qwarn("RGhost:Load(%s); version mismatch; %d vs wanted %d", path, version, 1);
    return false;
  }
  int n = rGetI32(head + 8);
  if (n > kMaxKeys) {
    qwarn("RGhost:Load(%s); too many keys in file. Max=%d", path, kMaxKeys);
    n = kMaxKeys;
  }
  const int lap = rGetI32(head + 12);
  if (std::memcmp(head + 16, "DATA", 4) != 0) {
    qwarn("RGhost:Load(%s); no DATA chunk. Not a ghost file?", path);
    return false;
  }
  // The count must match what the file holds: a short or negative count is refused whole.
  const long available = (static_cast<long>(file.Size()) - 20) / kKeyBytes;
  // A file of 4820 bytes has room for (4820 - 20) / 48 = 100 keys, so a count of 101 is refused.
  // The test also bounds the buffer allocated next.
  if (n < 0 || n > available) {
    qwarn("RGhost:Load(%s); key count %d does not match the file", path, n);
    return false;
  }
  std::vector<std::uint8_t> b(static_cast<size_t>(kKeyBytes) * n);
  if (n > 0 && file.Read(b.data(), static_cast<int>(b.size())) != static_cast<int>(b.size())) {
    qwarn("RGhost:Load(%s); read failed", path);
    return false;
  }
  for (int i = 0; i < n; i++)
    UnpackKey(b.data() + kKeyBytes * i, &keys[i]);
  count = n;
  lapTime = lap;
  // The header has no interval field, so the fixed one is put back.
  interval = kInterval;
  return true;
}
