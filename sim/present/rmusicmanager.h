// RMusicManager: background songs streamed from "data/music" for four
// sections of the program (0 race, 1 replay, 2 menu, 3 lobby), picked at
// random or in order. The stream's end only raises a flag; the manager's
// frame then moves on to the next song. Main thread only.
#pragma once

#include <memory>

#include "naxo/core/qrandom.h"

class QInfo;
class QSample;
class QSampleChannel;

class RMusicManager {
 public:
  static constexpr int kSections = 4;
  enum { RACE = 0, REPLAY = 1, MENU = 2, LOBBY = 3 };

  // mainIni (not owned, may be null): the songs' keys "music.<section>.*".
  explicit RMusicManager(const QInfo* mainIni = nullptr);
  ~RMusicManager();
  RMusicManager(const RMusicManager&) = delete;
  RMusicManager& operator=(const RMusicManager&) = delete;

  // Counts each section's songs; the total.
  int Load();
  void Play(int section, int song);
  void PlayRandom(int section);
  void PlayNext();
  void Stop();

  // True once the playing song has ended (until the next Play).
  bool IsSongEnded() const { return ended; }
  bool IsPlaying() const;
  int GetSection() const { return section; }
  int GetSongCount(int s) const { return s >= 0 && s < kSections ? songCount[s] : 0; }
  int GetCurrentSong(int s) const { return s >= 0 && s < kSections ? currentSong[s] : 0; }
  QSampleChannel* GetChannel() const { return channel.get(); }
  static const char* SectionName(int section);

 private:
  static void OnEnd(void* self);

  const QInfo* ini;
  int section = MENU;
  int songCount[kSections] = {};
  int currentSong[kSections] = {};
  bool ended = false;
  std::unique_ptr<QSample> stream;
  std::unique_ptr<QSampleChannel> channel;
  QRandom random;
};
