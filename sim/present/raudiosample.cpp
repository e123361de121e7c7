/*
 * Loads one file into a QSample and counts the producers that refer to it; the count only informs
 * RAudio, which does the freeing.
 */
#include "sim/present/raudiosample.h"

#include <cstring>

#include "naxo/core/qdebug.h"
#include "sim/present/qdxsoundbuffer.h"
#include "sim/present/qsample.h"
#include "sim/present/qsamplesetup.h"

// Defined here, where QSample and QDXSoundBuffer are complete types, as the unique_ptr members
// need for deletion.
RAudioSample::RAudioSample() = default;
RAudioSample::~RAudioSample() = default;

bool RAudioSample::Load(const char* path) {
  name = path ? path : "";
  // The search is case-sensitive and covers the whole path, folders included.
  const bool flat = strstr(name.cstr(), "heli") || strstr(name.cstr(), "rain");
  const uint32_t mode =
      flat ? QSample::SOUND_2D | QSample::LOOP : QSample::SOUND_3D | QSample::LOOP;
  sample = std::make_unique<QSample>(name.cstr(), mode);
  if (sample->IsOK()) {
    sample->SetLoop(true);
    flags |= LOADED;
    return true;
  }
  if (QSamplesEnabled()) qwarn("RAudioSample: Can't load sample '%s'\n", name.cstr());
  sample.reset();
  return false;
}

bool RAudioSample::Reload() {
  if (!IsLoaded()) return true;
  sample.reset();
  // Cleared first, so that a failed load leaves the sample marked as not loaded.
  flags &= ~LOADED;
  return Load(name.cstr());
}

void RAudioSample::Unload() {
  // LOADED stays set on purpose of RAudio::Reload, which uses it to find what to load again.
  sample.reset();
}

void RAudioSample::Release() {
  if (references <= 0) {
    qwarn("RAudioSample:Release(); reference count underflow");
    return;
  }
  references--;
}

void RAudioSample::SetCurrentSpeed(int speed) const {
  (void)speed;
  if (sample) qerr("RAudioSample::SetCurrentSpeed() not valid for FMod; use channel");
}

void RAudioSample::SetVolume(int v) const {
  (void)v;
  qerr("RAudioSample::SetVolume() not valid for FMod; use a channel");
}
