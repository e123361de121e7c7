/*
 * Keeps the one sound device of the process and the list of channels being faded. Setup reads the
 * ini keys under a prefix, opens the device and then ignores further calls until a release.
 * Samples and channels fetch the device pointer for each operation, and a null pointer is how they
 * learn that sound is off. The frame update drives the device first and the fades after it.
 */
#include "sim/present/qsamplesetup.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "platform/sound/snddevice.h"
#include "sim/present/qsamplechannel.h"

namespace {

struct SampleSystem {
  std::unique_ptr<SndDevice> device;
  // True with a null device means that setup ran and sound is off; false means that setup has not
  // run.
  bool setUp = false;
  bool played = false;
  int streamBufferSize = 16384;
  std::vector<QSampleChannel*> fading;
};

SampleSystem& System() {
  // Built at the first call, so it exists even for code that runs before main.
  static SampleSystem system;
  return system;
}

// Joins the two with a dot: "audio" and "voices" give "audio.voices". A result too long for out is
// cut, and still terminated.
void Key(char* out, int size, const char* prefix, const char* name) {
  snprintf(out, static_cast<size_t>(size), "%s.%s", prefix, name);
}

}  // namespace

int QSampleOutputType(const char* text) {
  static const struct {
    const char* name;
    int type;
  } kTypes[] = {{"nosound", 2}, {"dsound", 6}, {"winmm", 7}, {"asio", 10},
                {"wasapi", 9},  {"openal", 8}, {"wav", -1}};
  // No text means auto-detect and gives no warning; the compare below is case-sensitive, so
  // "WASAPI" would warn.
  if (!text || !text[0]) return 0;
  for (const auto& t : kTypes)
    if (!strcmp(text, t.name)) return t.type;
  qwarn("Audio output '%s' not recognized", text);
  return 0;
}

bool QSampleSetup(const QInfo* info, const char* prefix) {
  SampleSystem& s = System();
  // The first call decides. A sample made earlier has already set up the defaults, and the ini
  // given here would then go unread.
  if (s.setUp) return true;
  char key[128];
  if (!prefix) prefix = "audio";
  if (info) {
    Key(key, sizeof key, prefix, "enable");
    // An ini without the enable key counts as off. Without an ini this test is skipped and sound
    // starts with 12 voices on the default output.
    if (info->GetInt(key, 0) == 0) {
      s.setUp = true;
      return true;
    }
  }
  int type = 0;
  int voices = 12;
  if (info) {
    char text[64];
    Key(key, sizeof key, prefix, "type");
    info->GetString(key, text, "");
    type = QSampleOutputType(text);
    if (type == -1) qfatal("FMOD outputtype WAVWRITER is NYI due to setSoftwareFormat() problem");
    Key(key, sizeof key, prefix, "enable");
    if (info->GetInt(key, 1) == 0) type = 2;
    Key(key, sizeof key, prefix, "voices");
    voices = info->GetInt(key, 12);
    // Read for the settings' sake; the mixer runs at the device's own rate.
    Key(key, sizeof key, prefix, "frequency");
    (void)info->GetInt(key, 44100);
    Key(key, sizeof key, prefix, "buffersize");
    (void)info->GetInt(key, 512);
    // The mixer takes the device's own speaker layout; -1 and absent mean the same.
    Key(key, sizeof key, prefix, "speakermode");
    (void)info->GetInt(key, -1);
  }
  // audio.record_mix: the mix runs through memory, so that the replay export can record it
  // while it still plays on the device.
  bool record = false;
  if (info) {
    Key(key, sizeof key, prefix, "record_mix");
    record = info->GetInt(key, 0) != 0;
  }
  std::string error;
  // Of the type numbers just 2 matters here: "winmm" gives 7 and opens the same output as no type
  // at all. No sound wins over record_mix.
  s.device = SndDevice::Open(
      type == 2 ? SndOutput::NoSound : (record ? SndOutput::Tapped : SndOutput::Default), voices,
      &error);
  if (!s.device) {
    qwarn("QSampleSetup(); %s", error.c_str());
    qfatal("Can't init FMOD (audio system)");
  }
  s.setUp = true;
  return true;
}

bool QSamplesEnabled() {
  SampleSystem& s = System();
  if (!s.setUp) {
    qwarn("QSamplesEnabled() called before QSampleSetup(); assuming samples are loaded");
    return true;
  }
  return s.device != nullptr;
}

void QSampleRelease() {
  SampleSystem& s = System();
  if (!s.setUp) return;
  s.device.reset();
  // Channels still fading are forgotten and their fades stop moving. Clearing played below lets
  // the stream buffer size be changed again.
  s.fading.clear();
  s.setUp = false;
  s.played = false;
}

void QSetStreamBufferSize(int bytes) {
  SampleSystem& s = System();
  if (s.played) {
    qerr("Attempt to set sample stream buffer size after samples were played.");
    return;
  }
  s.streamBufferSize = bytes;
}

int QGetStreamBufferSize() {
  return System().streamBufferSize;
}

SndDevice* QSampleDevice() {
  return System().device.get();
}

void QSampleMarkPlayed() {
  System().played = true;
}

void QSampleUpdate() {
  SampleSystem& s = System();
  // Without a device the fades stand still too, so IsFading can stay true while sound is off.
  if (!s.device) return;
  s.device->Update();
  // A channel whose fade ends leaves the list inside AdvanceFade.
  std::vector<QSampleChannel*> now = s.fading;
  for (QSampleChannel* c : now)
    c->AdvanceFade();
}

void QSampleAddFading(QSampleChannel* channel) {
  auto& f = System().fading;
  // A second FadeTo during a fade must not add the channel twice, or it would be advanced twice
  // per update.
  if (std::find(f.begin(), f.end(), channel) == f.end()) f.push_back(channel);
}

void QSampleRemoveFading(QSampleChannel* channel) {
  auto& f = System().fading;
  // A channel that is not listed is no error; every channel's destructor comes here, faded or not.
  f.erase(std::remove(f.begin(), f.end(), channel), f.end());
}

const char* QSpeakerModeName(int mode) {
  static const char* const kNames[] = {"mono",     "stereo",       "quad",
                                       "surround", "5.1 surround", "7.1 surround"};
  // Modes count from 1, so mode 3 reads entry 2, "quad". Other numbers get the placeholder, never
  // null.
  return mode >= 1 && mode <= 6 ? kNames[mode - 1] : "<unknown_speakermode>";
}

int QSpeakerModeChannels(int mode) {
  static const int kChannels[] = {1, 2, 4, 5, 6, 7};
  return mode >= 1 && mode <= 6 ? kChannels[mode - 1] : 0;
}

const char* QSpeakerName(int speaker) {
  static const char* const kNames[] = {"left",      "right",      "center",    "subwoofer",
                                       "rear left", "rear right", "side left", "side right"};
  // Speakers count from 0, unlike the modes: 3 is "subwoofer".
  return speaker >= 0 && speaker <= 7 ? kNames[speaker] : "<unknown_speaker>";
}
