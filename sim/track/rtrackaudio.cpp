/*
 * Plays one sound whose volume follows the listener's distance. Update starts the producer on the
 * first frame within the radius, then sets its volume and place on each audible frame.
 */
#include "sim/track/rtrackaudio.h"

#include <cstring>

#include "naxo/core/qdebug.h"
#include "sim/present/raudioproducer.h"

RTrackAudio::RTrackAudio(const char* path)
    : position(0, 0, 0), producer(std::make_unique<RAudioProducer>(path ? path : "")) {
  const char* p = path ? path : "";
  const char* slash = strrchr(p, '/');
  const char* back = strrchr(p, '\\');
  // The later of the two separators counts, so "a/b\c.wav" gives "c.wav".
  if (back && (!slash || back > slash)) slash = back;
  sample = slash ? slash + 1 : p;
}

RTrackAudio::~RTrackAudio() = default;

bool RTrackAudio::Load(const QInfo* info) {
  (void)info;
  qwarn("RTrackAudio:Load() nyi");
  return false;
}

double RTrackAudio::DistanceSquared(const DVector3& listener) const {
  const double dx = listener.x - position.x, dy = listener.y - position.y,
               dz = listener.z - position.z;
  return dx * dx + dy * dy + dz * dz;
}

bool RTrackAudio::IsHeardAt(const DVector3& listener) const {
  return DistanceSquared(listener) <= static_cast<double>(radius) * radius;
}

float RTrackAudio::VolumeAt(const DVector3& listener) const {
  const double d2 = DistanceSquared(listener);
  const double r2 = static_cast<double>(radius) * radius;
  if (d2 > r2) return 0.0f;
  // A listener right at a source of radius 0 hears it at full volume.
  if (r2 <= 0) return 1.0f;
  // With radius 10 and distance 5 the volume is 1 - 25/100 = 0.75; it reaches 0 at the edge.
  return static_cast<float>(1.0 - d2 / r2);
}

void RTrackAudio::Update(const DVector3& listener) {
  if (!IsHeardAt(listener)) {
    // Muted rather than stopped: STARTED stays set, so coming back only raises the volume and Play
    // is not called again.
    if (flags & STARTED) producer->SetVolume(0);
    return;
  }
  if (!(flags & STARTED)) {
    producer->Play();
    flags |= STARTED;
  }
  producer->SetVolume(VolumeAt(listener));
  producer->Set3DAttributes(position, DVector3(0, 0, 0));
}
