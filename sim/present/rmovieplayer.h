// RMoviePlayer: plays a movie full screen at 25 frames a second, with an optional sound and an
// optional image drawn over it; Play blocks until the last frame has been shown (or Esc).
// Owns the movie, its frame bitmap and texture, the sound and the overlay.
#pragma once

#include <memory>

class DBitMapTexture;
class QBitMap;
class QMovie;
class QSample;
class QTimer;

class RMoviePlayer {
 public:
  RMoviePlayer();
  ~RMoviePlayer();
  RMoviePlayer(const RMoviePlayer&) = delete;
  RMoviePlayer& operator=(const RMoviePlayer&) = delete;

  // Names under data/movies (movie, sound) and data/images (overlay); sound and overlay may be
  // null. False when the movie or the overlay cannot be read.
  bool Open(const char* movie, const char* sound, const char* overlay);
  // The frame for the time played (25 a second) into the texture; false once past the end.
  bool Update();
  void Paint();
  void Play();
  void Close();
  void SetScale(float x, float y) {
    scaleX = x;
    scaleY = y;
  }
  // The frame shown elapsedMs after the start at the playback rate, from first.
  static int FrameAt(int elapsedMs, float rate, int first);
  QMovie* GetMovie() const { return movie.get(); }
  // Milliseconds of play time the next Update sees (tests); null timer: real time.
  void SetClock(int (*clock)()) { testClock = clock; }

 private:
  std::unique_ptr<QMovie> movie;
  std::unique_ptr<QSample> sound;
  std::unique_ptr<QBitMap> frame;
  DBitMapTexture* texture = nullptr;
  DBitMapTexture* overlayTexture = nullptr;
  std::unique_ptr<QTimer> timer;
  float scaleX = 1, scaleY = 1;
  float rate = 25.0f;
  int shownFrame = -1;
  int (*testClock)() = nullptr;
};
