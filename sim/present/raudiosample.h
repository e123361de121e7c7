// RAudioSample: one sound file shared by the producers that play it,
// reference-counted and owned by RAudio's cache.
#pragma once

#include <cstdint>
#include <memory>

#include "naxo/core/qstring.h"

class QDXSoundBuffer;
class QSample;

class RAudioSample {
 public:
  enum : uint32_t { LOADED = 2 };

  RAudioSample();
  ~RAudioSample();
  RAudioSample(const RAudioSample&) = delete;
  RAudioSample& operator=(const RAudioSample&) = delete;

  // Paths naming "heli" or "rain" load as flat (2D) sounds, others as 3D;
  // both loop.
  bool Load(const char* path);
  bool Reload();
  void AddRef() { references++; }
  void Release();
  bool IsLoaded() const { return (flags & LOADED) != 0; }
  int GetReferenceCount() const { return references; }
  void SetCurrentSpeed(int speed) const;
  void SetVolume(int v) const;

  const qstring& GetName() const { return name; }
  QSample* GetSample() const { return sample.get(); }
  int GetNatural() const { return natural; }
  void SetNatural(int n) { natural = n; }
  // Drops the loaded sound (before the sound system restarts).
  void Unload();

 private:
  qstring name;
  int references = 0;
  std::unique_ptr<QDXSoundBuffer> dxBuffer;  // the older sound path; never made here
  uint32_t flags = 1;
  int natural = 1;
  std::unique_ptr<QSample> sample;
  int volume = 255;
};
