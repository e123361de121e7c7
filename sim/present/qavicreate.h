// QAVICreate: the replay export's movie file: frames from 32-bit window grabs, then the sound
// track from a WAV file, written through the video layer. The codec comes from a setting
// (uncompressed BGR24 or MJPEG); the sound stream (16-bit stereo, 44100 Hz) is declared when
// the file is made, since its samples follow all the frames. Owned by the exporter.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/video/vidwriter.h"

class QBitMap;

class QAVICreate {
 public:
  static constexpr int kAudioRate = 44100;
  static constexpr int kAudioChannels = 2;

  // codec: "rawvideo" (the default) or "mjpeg".
  QAVICreate(const char* fileName, int width, int height, double frameRate, const char* codec);
  ~QAVICreate();
  QAVICreate(const QAVICreate&) = delete;
  QAVICreate& operator=(const QAVICreate&) = delete;

  bool Init();
  // A 32-bit bitmap of the movie's size (rows bottom-up, as grabbed).
  bool AddFrame(const QBitMap& bitmap);
  // The sound track: a 16-bit PCM WAV file of the declared rate and channels.
  bool AddWAV(const char* path);
  bool Close();
  std::string GetError() const { return error; }
  int GetFrameCount() const { return writer.GetFrameCount(); }

 private:
  std::string fileName;
  int width, height;
  double frameRate;
  VidWriter::Codec codec;
  VidWriter writer;
  std::vector<std::uint8_t> rgb;  // one frame, rows padded to 4 bytes
  bool open = false, audioAdded = false;
  std::string error = "Ok";
};
