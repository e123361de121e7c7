/*
 * Controls one started sound through its handle, looking up the shared device on each call so that
 * nothing happens while sound is off. The volume and the speaker gain are kept here and multiplied
 * into a single device gain whenever either is set. A fade is a timed series of SetVolume calls:
 * FadeTo registers the channel with the sound system, whose update then calls AdvanceFade until
 * the time is up.
 */
#include "sim/present/qsamplechannel.h"

#include <algorithm>

#include "platform/os/ostime.h"
#include "sim/present/qaudioport.h"
#include "sim/present/qsamplesetup.h"
#include "zq/math/dvector3.h"

QSampleChannel::QSampleChannel() : port(std::make_unique<QAudioPort>()) {}

QSampleChannel::~QSampleChannel() {
  // The fading list holds plain pointers; without this the next update would call a destroyed
  // channel.
  QSampleRemoveFading(this);
}

bool QSampleChannel::IsHeld() const {
  const SndDevice* d = QSampleDevice();
  return d && d->IsValid(handle);
}

// Volume 128 with speaker gain 0.5 gives 128 / 256 * 0.5 = 0.25. Giving the channel a new handle
// does not run this, so the new sound keeps the gain it was started with until the next change
// here.
void QSampleChannel::ApplyGain() const {
  if (SndDevice* d = QSampleDevice())
    d->SetGain(handle, static_cast<float>(volume) / kFullVolume * speakerGain);
}

void QSampleChannel::SetVolume(int v) {
  volume = v;
  ApplyGain();
}

void QSampleChannel::SetFrequency(int hz) {
  if (SndDevice* d = QSampleDevice()) d->SetFrequency(handle, static_cast<float>(hz));
}

int QSampleChannel::GetFrequency() const {
  const SndDevice* d = QSampleDevice();
  return d ? static_cast<int>(d->GetFrequency(handle)) : 0;
}

void QSampleChannel::Set3DAttributes(const DVector3& position, const DVector3& velocity) {
  SndDevice* d = QSampleDevice();
  if (!d) return;
  const float p[3] = {static_cast<float>(position.x), static_cast<float>(position.y),
                      static_cast<float>(position.z)};
  const float v[3] = {static_cast<float>(velocity.x), static_cast<float>(velocity.y),
                      static_cast<float>(velocity.z)};
  d->SetPosition(handle, p, v);
}

void QSampleChannel::Stop() {
  if (SndDevice* d = QSampleDevice()) d->Stop(handle);
}

void QSampleChannel::Pause() {
  if (SndDevice* d = QSampleDevice()) d->SetPaused(handle, true);
}

void QSampleChannel::Resume() {
  if (SndDevice* d = QSampleDevice()) d->SetPaused(handle, false);
}

bool QSampleChannel::IsPaused() const {
  const SndDevice* d = QSampleDevice();
  return d && d->IsPaused(handle);
}

bool QSampleChannel::IsPlaying() const {
  const SndDevice* d = QSampleDevice();
  return d && d->IsPlaying(handle);
}

void QSampleChannel::Set3DPanLevel(float level) {
  // The mixer places a sound fully or not at all: up to half is flat.
  if (SndDevice* d = QSampleDevice()) d->Set2D(handle, level < 0.5f);
}

void QSampleChannel::SetSpeakerMix(const float levels[8]) {
  // A flat sound reaches every speaker alike; its level follows the loudest
  // speaker asked for.
  float most = 0;
  for (int i = 0; i < 8; i++)
    most = std::max(most, levels[i]);
  // Levels whose loudest is 0.7 give 0.7; the search starts at 0, so negative levels count as
  // silence.
  speakerGain = std::clamp(most, 0.0f, 1.0f);
  ApplyGain();
}

void QSampleChannel::Make2D() {
  SndDevice* d = QSampleDevice();
  if (!d || !d->IsValid(handle)) return;
  d->Set2D(handle, true);
  // Drops an earlier speaker mix, so the flat sound is back at its plain volume. Make3D leaves the
  // mix in force.
  speakerGain = 1.0f;
  ApplyGain();
}

void QSampleChannel::Make3D() {
  if (SndDevice* d = QSampleDevice()) d->Set2D(handle, false);
}

void QSampleChannel::SetHeadRelative(bool on) {
  if (SndDevice* d = QSampleDevice()) d->SetHeadRelative(handle, on);
}

void QSampleChannel::SetLooping(bool on) {
  if (SndDevice* d = QSampleDevice()) d->SetLooping(handle, on);
}

void QSampleChannel::SetEndCallback(SndDevice::EndCallback callback, void* user) {
  if (SndDevice* d = QSampleDevice()) d->SetEndCallback(handle, callback, user);
}

void QSampleChannel::FadeTo(int v, int timeMs) {
  v = std::clamp(v, 0, kFullVolume);
  if (timeMs <= 0) {
    fadeTime = 0;
    QSampleRemoveFading(this);
    SetVolume(v);
    return;
  }
  // Starts from the volume of this moment, so a fade begun during another one goes on without a
  // jump.
  fadeStart = volume;
  fadeTarget = v;
  fadeElapsed = 0;
  fadeTime = timeMs;
  fadeStartMs = osTickMs();
  QSampleAddFading(this);
}

void QSampleChannel::AdvanceFade() {
  if (fadeTime <= 0) return;
  // Measured from the start time, not added up per update, so slow or uneven updates do not
  // stretch the fade.
  fadeElapsed = static_cast<int>(osTickMs() - fadeStartMs);
  if (fadeElapsed >= fadeTime) {
    fadeTime = 0;
    QSampleRemoveFading(this);
    SetVolume(fadeTarget);
    return;
  }
  // Multiplies before dividing to keep the integer steps fine: from 256 to 0 in 1000 ms, at 250
  // ms, 256 - 256 * 250 / 1000 = 192. A volume set by hand during the fade is overwritten here.
  SetVolume(fadeStart + (fadeTarget - fadeStart) * fadeElapsed / fadeTime);
}
