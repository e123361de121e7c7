/*
 * Streams one song at a time through a single channel, chosen by section and zero-based index.
 * Load has to run first, because Play, PlayRandom and PlayNext check against the song counts it
 * fills in. Each section remembers its last song, which is where PlayNext carries on.
 */
#include "sim/present/rmusicmanager.h"

#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "platform/sound/snddevice.h"
#include "sim/present/qsample.h"
#include "sim/present/qsamplechannel.h"
#include "sim/present/qsamplesetup.h"

RMusicManager::RMusicManager(const QInfo* mainIni)
    : ini(mainIni), channel(std::make_unique<QSampleChannel>()) {}

RMusicManager::~RMusicManager() {
  Stop();
}

const char* RMusicManager::SectionName(int s) {
  static const char* const kNames[kSections] = {"race", "replay", "menu", "lobby"};
  return s >= 0 && s < kSections ? kNames[s] : "unknownsection";
}

// Keys count from song1 and the first missing or empty one ends the section: with song1, song2 and
// song4 the count is 2.
int RMusicManager::Load() {
  int total = 0;
  for (int s = 0; s < kSections; s++) {
    songCount[s] = 0;
    if (!ini) continue;
    for (;;) {
      char key[64], file[256];
      snprintf(key, sizeof key, "music.%s.song%d", SectionName(s), songCount[s] + 1);
      if (!ini->PathExists(key)) break;
      ini->GetString(key, file, "");
      if (!file[0]) break;
      songCount[s]++;
    }
    total += songCount[s];
  }
  return total;
}

void RMusicManager::OnEnd(void* self) {
  static_cast<RMusicManager*>(self)->ended = true;
}

bool RMusicManager::IsPlaying() const {
  return stream && channel->IsPlaying();
}

void RMusicManager::Play(int s, int song) {
  SndDevice* d = QSampleDevice();
  if (!d) return;
  section = s;
  // An unknown section has a count of 0, so the range test below also keeps currentSong[s] within
  // its array.
  const int count = GetSongCount(s);
  if (song < 0 || song >= count) {
    qwarn("RMM:Play(); Song %d out of range", song);
    return;
  }
  Stop();
  currentSong[s] = song;
  // Cleared only after Stop, so an end flag left by the previous song is not taken for this one's.
  ended = false;
  char key[64], file[256], path[300];
  // The index is zero-based but the keys are not: song 0 reads volume1 and song1.
  snprintf(key, sizeof key, "music.%s.volume%d", SectionName(s), song + 1);
  const int percent = ini ? ini->GetInt(key, 100) : 100;
  snprintf(key, sizeof key, "music.%s.song%d", SectionName(s), song + 1);
  if (ini)
    ini->GetString(key, file, "");
  else
    file[0] = 0;
  qdbg("RMusicManager:Play(%d,%d) => %s\n", s, song, file);
  snprintf(path, sizeof path, "data/music/%s", file);
  stream = std::make_unique<QSample>(path, QSample::STREAM | QSample::SOUND_2D);
  if (!stream->IsOK()) {
    qwarn("Can't open music (%s) for section '%s'; no music will be played", path, SectionName(s));
    stream.reset();
    return;
  }
  stream->Play(channel.get(), 1.0f);
  // Volume in whole 255ths: percent x 255 / 100 rounded down.
  const int level = percent * 255 / 100;
  // 50 percent becomes level 127 and a gain of about 0.498.
  d->SetGain(channel->GetHandle(), static_cast<float>(level) / 255.0f);
  channel->SetEndCallback(OnEnd, this);
}

void RMusicManager::PlayRandom(int s) {
  if (s < 0 || s >= kSections) {
    qwarn("RMM:PlayRandom(); section %d out of range", s);
    return;
  }
  section = s;
  if (songCount[s] > 0)
    Play(s, random.Next(songCount[s]));
  else
    channel->Stop();
}

void RMusicManager::PlayNext() {
  // Wraps round: after song 2 of 3 (zero-based) comes song 0. The count test also keeps the modulo
  // from dividing by zero.
  if (GetSongCount(section) > 0) Play(section, (currentSong[section] + 1) % songCount[section]);
}

void RMusicManager::Stop() {
  if (!stream) return;
  qdbg("Stop & close; stream=%p\n", static_cast<void*>(stream.get()));
  channel->Stop();
  stream.reset();
}
