/*
 * Decodes a movie's video stream with FFmpeg. DecodeNext asks the decoder for a frame and feeds it
 * packets until one comes out; Open runs it over the whole file to count the frames, then rewinds.
 * ReadFrame decodes forward from the current position and rewinds first when the wanted frame lies
 * behind it, so reading in order costs one decode per frame. The FFmpeg objects live in State,
 * which is dropped on Close or a failed Open.
 */
#include "platform/video/vidreader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

struct VidReader::State {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scale = nullptr;
  int stream = -1;
  int scaleFormat = -1;
  bool drained = false;

  // Open can fail at any step, so some of these may still be null, which these FFmpeg calls
  // accept.
  ~State() {
    sws_freeContext(scale);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

VidReader::VidReader() = default;
VidReader::~VidReader() = default;

void VidReader::Close() {
  s.reset();
  width = height = frameCount = 0;
  next = 0;
}

bool VidReader::Open(const char* path) {
  Close();
  error.clear();
  s = std::make_unique<State>();
  auto fail = [&](const char* why) {
    error = why;
    s.reset();
    return false;
  };
  if (!path || avformat_open_input(&s->format, path, nullptr, nullptr) < 0)
    return fail("can't open the movie");
  if (avformat_find_stream_info(s->format, nullptr) < 0) return fail("not a movie");
  const AVCodec* decoder = nullptr;
  s->stream = av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (s->stream < 0 || !decoder) return fail("no video stream");
  AVStream* st = s->format->streams[s->stream];
  s->codec = avcodec_alloc_context3(decoder);
  if (!s->codec || avcodec_parameters_to_context(s->codec, st->codecpar) < 0 ||
      avcodec_open2(s->codec, decoder, nullptr) < 0)
    return fail("can't decode the video stream");
  width = s->codec->width;
  height = s->codec->height;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    return fail("movie size out of range");
  const AVRational r = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
  // 25 is used when neither rate is usable, which also avoids a zero denominator.
  frameRate = r.num > 0 && r.den > 0 ? av_q2d(r) : 25.0;
  s->frame = av_frame_alloc();
  s->packet = av_packet_alloc();
  if (!s->frame || !s->packet) return fail("out of memory");
  // The frames are counted by decoding them once: packet counts and header counts may lie.
  int count = 0;
  // Stops at kMaxFrames + 1, enough to tell a movie over the limit from one exactly at it.
  while (count <= kMaxFrames && DecodeNext(nullptr))
    count++;
  if (count > kMaxFrames) return fail("too many frames");
  frameCount = count;
  if (!Rewind()) return fail("can't rewind the movie");
  return true;
}

bool VidReader::Rewind() {
  // If seeking on the video stream fails, any position at or after the start of the file's
  // timeline is asked for instead.
  if (av_seek_frame(s->format, s->stream, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
      avformat_seek_file(s->format, -1, INT64_MIN, 0, INT64_MAX, 0) < 0)
    return false;
  // Drops frames still held from the old position and ends draining; with drained left set,
  // DecodeNext would give up at the decoder's first request for input.
  avcodec_flush_buffers(s->codec);
  s->drained = false;
  next = 0;
  return true;
}

bool VidReader::DecodeNext(std::uint8_t* rgba) {
  for (;;) {
    int r = avcodec_receive_frame(s->codec, s->frame);
    if (r >= 0) {
      // Counted for skipped frames too, so next stays in step with the decoder.
      next++;
      if (!rgba) return true;
      // The caller's buffer has the size found in Open, so a frame of another size is refused.
      if (s->frame->width != width || s->frame->height != height) return false;
      if (!s->scale || s->scaleFormat != s->frame->format) {
        sws_freeContext(s->scale);
        s->scaleFormat = s->frame->format;
        s->scale = sws_getContext(width, height, static_cast<AVPixelFormat>(s->frame->format),
                                  width, height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr,
                                  nullptr);
        if (!s->scale) return false;
      }
      std::uint8_t* dst[1] = {rgba};
      const int stride[1] = {width * 4};
      sws_scale(s->scale, s->frame->data, s->frame->linesize, 0, height, dst, stride);
      return true;
    }
    if (r != AVERROR(EAGAIN) || s->drained) return false;
    r = av_read_frame(s->format, s->packet);
    if (r < 0) {
      // The null packet makes the decoder release the frames it holds back; after those it reports
      // the end and the loop stops.
      s->drained = true;
      avcodec_send_packet(s->codec, nullptr);
      continue;
    }
    if (s->packet->stream_index == s->stream) avcodec_send_packet(s->codec, s->packet);
    av_packet_unref(s->packet);
  }
}

bool VidReader::ReadFrame(int n, std::uint8_t* rgba) {
  if (!s || !rgba || n < 0 || n >= frameCount) return false;
  // After frame 7 next is 8; asking for 5 rewinds, drops frames 0 to 4 and converts the sixth
  // decoded.
  if (n < next && !Rewind()) return false;
  while (next < n)
    if (!DecodeNext(nullptr)) return false;
  return DecodeNext(rgba);
}
