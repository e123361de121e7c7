// RMusicManager: streamed music of a race, a play list of songs played one
// after the other.
#pragma once

class RMusicManager {
 public:
  RMusicManager() = default;
  ~RMusicManager() { Stop(); }
  RMusicManager(const RMusicManager&) = delete;
  RMusicManager& operator=(const RMusicManager&) = delete;

  // Reads the play list; the number of songs.
  int Load();
  // True when a song was playing and has ended.
  bool IsSongEnded() const { return false; }
  void PlayNext() { current = songs > 0 ? (current + 1) % songs : 0; }
  void Stop() { playing = false; }
  bool IsPlaying() const { return playing; }

 private:
  int songs = 0;
  int current = 0;
  bool playing = false;
};
