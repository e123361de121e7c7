// RPhysMatServices: the sound and particle services that the physical materials use for contact
// sounds: samples loaded from files, 3D channels that play them, and particle systems found by
// name. Handles are positive ints; 0 means none. The manager hands its sound system and
// particle manager to the materials through this interface; not owned.
#pragma once

#include "zq/math/dvector3.h"

class RPhysMatServices {
 public:
  virtual ~RPhysMatServices() = default;

  // A sample of the file, or 0 when it does not load.
  virtual int LoadSample(const char* path) = 0;
  virtual void FreeSample(int sample) = 0;
  virtual void SetSampleLooping(int sample, bool loop) = 0;
  // Starts the sample on a new 3D channel; 0 when it could not start.
  virtual int Play(int sample, float volume, const DVector3& position,
                   const DVector3& velocity) = 0;
  virtual void SetChannel3D(int channel, const DVector3& position, const DVector3& velocity) = 0;
  virtual float GetChannelVolume(int channel) const = 0;
  virtual void SetChannelVolume(int channel, float volume) = 0;
  virtual void SetChannelLooping(int channel, bool loop) = 0;

  // The particle system of that name, or 0 when there is none.
  virtual int FindParticleSystem(const char* name) {
    (void)name;
    return 0;
  }
  virtual void SpawnParticles(int system, const DVector3& position, const DVector3& velocity) {
    (void)system;
    (void)position;
    (void)velocity;
  }
};
