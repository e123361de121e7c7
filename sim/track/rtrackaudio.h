// RTrackAudio: one looping ambient sound placed on the track, with a position
// and an audible radius; inside the radius its volume falls off with the
// squared distance from the listener. Owned by the track; it owns its
// producer.
#pragma once

#include <memory>

#include "naxo/core/qstring.h"
#include "zq/math/dvector3.h"

class QInfo;
class RAudioProducer;

class RTrackAudio {
 public:
  enum { SELECTED = 1, STARTED = 2 };

  // path: the sample as found on disk.
  explicit RTrackAudio(const char* path);
  ~RTrackAudio();
  RTrackAudio(const RTrackAudio&) = delete;
  RTrackAudio& operator=(const RTrackAudio&) = delete;

  bool Load(const QInfo* info);
  // One frame for a listener at this place.
  void Update(const DVector3& listener);
  // The volume a listener at this place hears (0..1).
  float VolumeAt(const DVector3& listener) const;
  bool IsHeardAt(const DVector3& listener) const;

  const qstring& GetSample() const { return sample; }
  RAudioProducer* GetProducer() const { return producer.get(); }

  float radius = 1.0f;
  DVector3 position;
  int flags = 0;

 private:
  double DistanceSquared(const DVector3& listener) const;

  qstring sample;
  std::unique_ptr<RAudioProducer> producer;
};
