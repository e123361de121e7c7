// QSampleChannel: the channel a sample plays on, with its volume (256 is full),
// 2D/3D mode, 3D position and an optional fade. The sound system reuses
// channels; an operation on a channel that went to another sound does
// nothing. Owned by whoever plays on it.
#pragma once

#include <memory>

#include "platform/sound/snddevice.h"

class DVector3;
class QAudioPort;

class QSampleChannel {
 public:
  static constexpr int kFullVolume = 256;

  QSampleChannel();
  ~QSampleChannel();
  QSampleChannel(const QSampleChannel&) = delete;
  QSampleChannel& operator=(const QSampleChannel&) = delete;

  // The channel a sample was started on (null handle after a failed start).
  void SetHandle(SndChannel ch) { handle = ch; }
  SndChannel GetHandle() const { return handle; }
  // A channel is held while the sound system still gives it to this sound.
  bool IsHeld() const;

  void SetVolume(int v);
  int GetVolume() const { return volume; }
  void SetFrequency(int hz);
  int GetFrequency() const;
  void Set3DAttributes(const DVector3& position, const DVector3& velocity);
  void Stop();
  void Pause();
  void Resume();
  bool IsPaused() const;
  bool IsPlaying() const;
  void Set3DPanLevel(float level);
  void SetSpeakerMix(const float levels[8]);
  void Make2D();
  void Make3D();
  void Set2D() { Make2D(); }
  void Set3D() { Make3D(); }
  void SetHeadRelative(bool on);
  // Loop mode of the sound on this channel (a one-shot turned off mid-loop ends at its end).
  void SetLooping(bool on);
  // Called from the sound system's update once the sound on this channel has played out
  // (streams).
  void SetEndCallback(SndDevice::EndCallback callback, void* user);

  // v is kept to 0..256; time in ms, 0 sets the volume at once.
  void FadeTo(int v, int timeMs);
  bool IsFading() const { return fadeTime > 0; }
  // Moves the fade on to the present; the sound system's update calls it.
  void AdvanceFade();

  QAudioPort* GetPort() const { return port.get(); }

 private:
  void ApplyGain() const;

  SndChannel handle;
  int volume = kFullVolume;
  float speakerGain = 1.0f;
  int fadeStart = 0;
  int fadeTarget = 0;
  int fadeElapsed = 0;
  int fadeTime = 0;
  unsigned fadeStartMs = 0;
  std::unique_ptr<QAudioPort> port;
};
