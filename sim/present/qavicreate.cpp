/*
 * Turns 32-bit bitmaps and one WAV file into a movie through the video writer. Init opens the
 * writer with both streams declared and sizes the shared frame buffer, so it must succeed before
 * AddFrame or AddWAV accept anything. Close ends the session and also runs from the destructor.
 * Failures return false, in most cases leaving a text for GetError.
 */
#include "sim/present/qavicreate.h"

#include <cstring>

#include "naxo/app/qbitmap.h"
#include "naxo/core/qdebug.h"
#include "sim/present/qwavereader.h"

QAVICreate::QAVICreate(const char* name, int w, int h, double rate, const char* codecName)
    : fileName(name ? name : ""),
      width(w),
      height(h),
      frameRate(rate),
      codec(codecName && std::strcmp(codecName, "mjpeg") == 0 ? VidWriter::MJPEG
                                                               : VidWriter::RAW_BGR24) {}

QAVICreate::~QAVICreate() {
  Close();
}

bool QAVICreate::Init() {
  error = "Ok";
  open = writer.Open(fileName.c_str(), width, height, frameRate, codec, kAudioRate,
                     kAudioChannels);
  if (!open) {
    error = "AVI Engine failed to initialize. Check filename " + fileName + ". " +
            writer.GetError();
    return false;
  }
  // Each row padded to 4 bytes: widths that are not a multiple of 4 need the room.
  rgb.assign(static_cast<size_t>(VidWriter::RowBytes(width)) * height, 0);
  return true;
}

bool QAVICreate::AddFrame(const QBitMap& bm) {
  if (!open) return false;
  // The copy below indexes the source by the movie's width and height, so a bitmap of another size
  // or depth would be read out of bounds.
  if (bm.GetWidth() != width || bm.GetHeight() != height || bm.GetDepth() != 32 || !bm.GetBuffer()) {
    error = "QAVICreate:AddFrame(); the bitmap is not a 32-bit frame of the movie's size";
    return false;
  }
  const int row = VidWriter::RowBytes(width);
  const std::uint8_t* px = bm.GetBuffer();
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const std::uint8_t* s = px + (static_cast<size_t>(y) * width + x) * 4;
      // Source rows are tightly packed, target rows padded: at width 5 a row holds 15 pixel bytes
      // but takes 16, so row 1 starts at byte 16.
      std::uint8_t* d = &rgb[static_cast<size_t>(row) * y + 3 * x];
      // Swaps the first and third bytes and drops the fourth: 10 20 30 40 becomes 30 20 10.
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  if (!writer.AddFrame(rgb.data())) {
    error = writer.GetError();
    return false;
  }
  return true;
}

bool QAVICreate::AddWAV(const char* path) {
  if (!open || !path || audioAdded) return false;
  QWaveReader wav;
  if (wav.Open(path) != 0) {
    error = std::string("can't read the sound file ") + path;
    return false;
  }
  const QWaveReader::Format& f = wav.GetFormat();
  if (f.formatTag != 1 || f.bitsPerSample != 16 || f.channels != kAudioChannels ||
      f.samplesPerSec != kAudioRate) {
    error = "the sound file is not 16-bit stereo PCM at 44100 Hz";
    return false;
  }
  std::vector<std::uint8_t> bytes(65536);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  int n;
  while ((n = wav.Read(bytes.data(), static_cast<int>(bytes.size()))) > 0) {
    // A stereo 16-bit frame is 4 bytes, so a full 65536-byte read gives 16384 frames, or 32768
    // samples.
    const int frames = n / 4;
    for (int i = 0; i < frames * 2; i++)
      samples[static_cast<size_t>(i)] =
          static_cast<std::int16_t>(bytes[2 * static_cast<size_t>(i)] | (bytes[2 * static_cast<size_t>(i) + 1] << 8));
    if (!writer.AddAudio(samples.data(), frames)) {
      error = writer.GetError();
      return false;
    }
  }
  // Only a loop that ended with n at 0 counts as complete; a negative n makes the call fail.
  audioAdded = n == 0;
  return audioAdded;
}

bool QAVICreate::Close() {
  if (!open) return false;
  // Cleared before the writer closes, so the destructor does not close it again after a failure.
  open = false;
  if (!writer.Close()) {
    error = writer.GetError();
    qwarn("QAVICreate: %s", error.c_str());
    return false;
  }
  return true;
}
