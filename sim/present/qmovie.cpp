/*
 * Decodes single frames of a movie on demand and copies them into bitmaps. The constructor opens
 * the file at once, so a caller learns the result from IsOpen. SetFrame and SetRange just move
 * counters; GetFrame does the decoding, for whichever frame is current at that moment. frameCount
 * serves both as the length of the movie and as the end of the play range.
 */
#include "sim/present/qmovie.h"

#include <cstring>
#include <strings.h>
#include <vector>

#include "naxo/app/qbitmap.h"
#include "naxo/core/qdebug.h"
#include "platform/video/vidreader.h"

QMovie::QMovie(const char* path) : fileName(path ? path : "") {
  qdbg("movie 1\n");
  Open();
  qdbg("movie RET\n");
}

QMovie::~QMovie() = default;

// Compares the last four characters: "x.AVI" gives 1, while "avi" is too short and gives 0, as
// null does.
int QMovie::MovieType(const char* name) {
  const size_t n = name ? std::strlen(name) : 0;
  if (n < 4) return 0;
  const char* ext = name + n - 4;
  return strcasecmp(ext, ".avi") == 0 || strcasecmp(ext, ".wmv") == 0 ? 1 : 0;
}

bool QMovie::Open() {
  qdbg("QMovie:Open()\n");
  movieType = MovieType(fileName.cstr());
  qdbg(" movieType %d\n", movieType);
  open = false;
  frameCount = 0;
  // A name that is not a movie has nothing to play: a failure, not an empty success.
  if (movieType == 0) {
    qwarn("Not a movie (%s)", fileName.cstr());
    return false;
  }
  reader = std::make_unique<VidReader>();
  if (!reader->Open(fileName.cstr())) {
    qlog("Couldn't open AVI file (%s)! %s", fileName.cstr(), reader->GetError().c_str());
    reader.reset();
    return false;
  }
  width = reader->GetWidth();
  height = reader->GetHeight();
  frameRate = static_cast<float>(reader->GetFrameRate());
  frameCount = reader->GetFrameCount();
  firstFrame = currentFrame = 0;
  open = frameCount > 0;
  return open;
}

bool QMovie::SetFrame(int n) {
  if (n >= 0 && n <= GetLastFrame()) {
    currentFrame = n;
    return true;
  }
  // With no frames GetLastFrame is -1, so that case goes to 0. In a 10-frame movie 12 lands on 9
  // and -3 on 0.
  currentFrame = n < 0 || frameCount == 0 ? 0 : GetLastFrame();
  return false;
}

void QMovie::SetRange(int first, int last) {
  const int lastFrame = frameCount > 0 ? frameCount - 1 : 0;
  if (first < 0) first = 0;
  if (last < 0) last = lastFrame;
  // first is settled before last is raised to it, so the range is never reversed. With 10 frames,
  // (3, 5) starts at 3 and leaves frameCount 6; (-1, -1) starts at 0 and keeps 10.
  if (first > lastFrame) first = lastFrame;
  if (last < first) last = first;
  if (last > lastFrame) last = lastFrame;
  // The range ends at its last frame: that frame is shown too.
  frameCount = frameCount > 0 ? last + 1 : 0;
  firstFrame = currentFrame = first;
  playing = true;
}

bool QMovie::GetFrame(QBitMap* bm) {
  // Rows are copied at the movie's size, so a bitmap of another size or depth is refused, not
  // overrun.
  if (!open || !bm || currentFrame < 0 || bm->GetWidth() != width || bm->GetHeight() != height ||
      bm->GetDepth() != 32 || !bm->GetBuffer())
    return false;
  std::vector<std::uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  if (!reader->ReadFrame(currentFrame, rgba.data())) return false;
  // The bitmap's first row is the bottom one.
  for (int y = 0; y < height; y++)
    std::memcpy(bm->GetBuffer() + static_cast<size_t>(height - 1 - y) * width * 4,
                rgba.data() + static_cast<size_t>(y) * width * 4, static_cast<size_t>(width) * 4);
  return true;
}
