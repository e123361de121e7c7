// QMovie: the frames of a movie file (".avi" or ".wmv" by its name) read through the video
// layer, with a current frame and a play range. Sizes and counts come checked from the
// reader; a name that is not a movie, or a movie that cannot be read, fails to open. Owned by
// the movie player.
#pragma once

#include <memory>

#include "naxo/core/qobject.h"
#include "naxo/core/qstring.h"

class QBitMap;
class VidReader;

class QMovie : public QObject {
 public:
  explicit QMovie(const char* fileName);
  ~QMovie() override;
  QMovie(const QMovie&) = delete;
  QMovie& operator=(const QMovie&) = delete;

  const char* GetClassName() const override { return "QMovie"; }

  bool Open();
  bool IsOpen() const { return open; }
  // 1 for a movie name (".avi", ".wmv" in any case), else 0.
  static int MovieType(const char* name);
  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  float GetFrameRate() const { return frameRate; }
  int GetFrameCount() const { return frameCount; }
  int GetLastFrame() const { return frameCount - 1; }
  int GetCurrentFrame() const { return currentFrame; }
  int GetFirstFrame() const { return firstFrame; }
  bool IsPlaying() const { return playing; }
  // n in the movie becomes current (true); otherwise the nearest end (false).
  bool SetFrame(int n);
  // -1 for first: 0; -1 for last: the last frame. Every frame of the range is shown.
  void SetRange(int first, int last);
  // The current frame as 32-bit pixels of the bitmap (movie size); false without a frame.
  bool GetFrame(QBitMap* bitmap);

 private:
  qstring fileName;
  int movieType = 0;
  bool open = false;
  int width = 0, height = 0;
  float frameRate = 0;
  int frameCount = 0, firstFrame = 0, currentFrame = 0;
  bool playing = false;
  std::unique_ptr<VidReader> reader;
};
