/*
 * Writes an AVI movie through FFmpeg, with one video stream and an optional 16-bit PCM stream.
 * Open sets up encoders, streams and the header; AddFrame and AddAudio wrap the caller's data in
 * frames and pass them to Encode, which drains the resulting packets into the file. Close flushes
 * both encoders and writes the trailer, without which the file is unfinished. An error goes
 * through Fail, which destroys State, so later calls return false until the next successful Open.
 */
#include "platform/video/vidwriter.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

struct VidWriter::State {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* audioFrame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scale = nullptr;
  bool headerWritten = false;

  ~State() {
    sws_freeContext(scale);
    av_packet_free(&packet);
    av_frame_free(&frame);
    av_frame_free(&audioFrame);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    // Freeing an output context doesn't close its file, so that is done first. The streams belong
    // to the context and go with it.
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
};

VidWriter::VidWriter() = default;

// Finishes a movie the user left open; the result is lost, so call Close to learn of errors.
VidWriter::~VidWriter() {
  if (s) Close();
}

// A negative code adds FFmpeg's own description to the message. Since s is gone on return, callers
// must not touch it after a failure.
bool VidWriter::Fail(const char* what, int code) {
  error = what;
  if (code < 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    error += ": ";
    error += text;
  }
  s.reset();
  return false;
}

bool VidWriter::Open(const char* path, int w, int h, double fps, Codec codec, int audioRate,
                     int audioChannels) {
  s.reset();
  error = "Ok";
  frameCount = 0;
  audioFrames = 0;
  // The rate test is written as a negation so that NaN, for which both comparisons are false, is
  // refused too.
  if (!path || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || !(fps >= 0.1 && fps <= 1000))
    return Fail("bad movie size or frame rate");
  if (audioRate != 0 && (audioRate < 8000 || audioRate > 192000 || audioChannels < 1 ||
                         audioChannels > 8))
    return Fail("bad audio format");
  width = w;
  height = h;
  s = std::make_unique<State>();
  int r = avformat_alloc_output_context2(&s->format, nullptr, "avi", path);
  if (r < 0 || !s->format) return Fail("can't create the movie file", r);

  const AVCodecID id = codec == MJPEG ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_RAWVIDEO;
  const AVCodec* encoder = avcodec_find_encoder(id);
  if (!encoder) return Fail("no encoder for the codec");
  s->videoStream = avformat_new_stream(s->format, nullptr);
  s->video = avcodec_alloc_context3(encoder);
  if (!s->videoStream || !s->video) return Fail("out of memory");
  s->video->width = w;
  s->video->height = h;
  // The frame interval stays exact for rates such as 29.97: a rational of the rate.
  const AVRational rate = av_d2q(fps, 100000);
  // For 29.97 the rate becomes 2997/100 and the time base 100/2997, so one tick is one frame.
  s->video->time_base = av_inv_q(rate);
  s->video->framerate = rate;
  s->video->pix_fmt = codec == MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_BGR24;
  if (codec == MJPEG) {
    // Selects a constant quantiser instead of a target bit rate. The quality is given in lambda
    // units, hence the factor on the quantiser 2.
    s->video->flags |= AV_CODEC_FLAG_QSCALE;
    s->video->global_quality = FF_QP2LAMBDA * 2;
  }
  // Must be set before the encoder opens: such containers keep the codec headers in the file
  // header, not in the packets.
  if (s->format->oformat->flags & AVFMT_GLOBALHEADER)
    s->video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  r = avcodec_open2(s->video, encoder, nullptr);
  if (r < 0) return Fail("can't open the video encoder", r);
  // Copied only after opening, when the encoder has filled in its parameters and any header data.
  r = avcodec_parameters_from_context(s->videoStream->codecpar, s->video);
  if (r < 0) return Fail("can't set the video stream", r);
  // Only a request: writing the header may change it, which is why Encode rescales the timestamps.
  s->videoStream->time_base = s->video->time_base;

  if (audioRate) {
    const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    s->audioStream = avformat_new_stream(s->format, nullptr);
    s->audio = pcm ? avcodec_alloc_context3(pcm) : nullptr;
    if (!s->audioStream || !s->audio) return Fail("no audio encoder");
    s->audio->sample_rate = audioRate;
    s->audio->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&s->audio->ch_layout, audioChannels);
    // One tick is one sample frame, so audioFrames serves directly as the timestamp.
    s->audio->time_base = AVRational{1, audioRate};
    r = avcodec_open2(s->audio, pcm, nullptr);
    if (r < 0) return Fail("can't open the audio encoder", r);
    r = avcodec_parameters_from_context(s->audioStream->codecpar, s->audio);
    if (r < 0) return Fail("can't set the audio stream", r);
    s->audioStream->time_base = s->audio->time_base;
  }

  s->frame = av_frame_alloc();
  s->packet = av_packet_alloc();
  if (!s->frame || !s->packet) return Fail("out of memory");
  s->frame->format = s->video->pix_fmt;
  s->frame->width = w;
  s->frame->height = h;
  r = av_frame_get_buffer(s->frame, 0);
  if (r < 0) return Fail("out of memory", r);
  if (codec == MJPEG) {
    // The encoder takes planar YUV; raw movies have no scaler, and AddFrame uses its absence to
    // choose a plain copy.
    s->scale = sws_getContext(w, h, AV_PIX_FMT_BGR24, w, h, AV_PIX_FMT_YUVJ420P, SWS_BICUBIC,
                              nullptr, nullptr, nullptr);
    if (!s->scale) return Fail("can't convert the frames");
  }
  r = avio_open(&s->format->pb, path, AVIO_FLAG_WRITE);
  if (r < 0) return Fail("can't open the movie file", r);
  r = avformat_write_header(s->format, nullptr);
  if (r < 0) return Fail("can't write the movie header", r);
  s->headerWritten = true;
  return true;
}

// Stream 0 is video, any other value audio. A null f starts the flush, after which the encoder
// gives out its remaining packets.
bool VidWriter::Encode(int stream, void* f) {
  AVCodecContext* c = stream == 0 ? s->video : s->audio;
  AVStream* st = stream == 0 ? s->videoStream : s->audioStream;
  int r = avcodec_send_frame(c, static_cast<AVFrame*>(f));
  if (r < 0) return Fail("encoding failed", r);
  // One frame may yield no packet or several, so the loop runs until the encoder has none left.
  while ((r = avcodec_receive_packet(c, s->packet)) >= 0) {
    av_packet_rescale_ts(s->packet, c->time_base, st->time_base);
    s->packet->stream_index = st->index;
    // Written as it comes: the sound of an export follows all of its frames.
    r = av_write_frame(s->format, s->packet);
    av_packet_unref(s->packet);
    if (r < 0) return Fail("writing the movie failed", r);
  }
  // EAGAIN means the encoder wants more input, EOF that a flush is complete; both are normal ends.
  return r == AVERROR(EAGAIN) || r == AVERROR_EOF ? true : Fail("encoding failed", r);
}

bool VidWriter::AddFrame(const std::uint8_t* bgr) {
  if (!s || !bgr) return false;
  // The encoder may still hold a reference to the last frame's buffer; this gives the frame a
  // buffer of its own before it is overwritten.
  int r = av_frame_make_writable(s->frame);
  if (r < 0) return Fail("out of memory", r);
  const int row = RowBytes(width);
  // Bottom-up rows in, top-down rows to the encoder.
  const std::uint8_t* top = bgr + static_cast<std::ptrdiff_t>(row) * (height - 1);
  if (s->scale) {
    const std::uint8_t* src[1] = {top};
    // The negative stride walks up from the last stored row, flipping the picture while converting
    // it.
    const int stride[1] = {-row};
    sws_scale(s->scale, src, stride, 0, height, s->frame->data, s->frame->linesize);
  } else {
    // Row by row, since the two strides can differ. At width 33 an input row takes 100 bytes, of
    // which 99 are copied and the padding byte is left.
    for (int y = 0; y < height; y++)
      std::memcpy(s->frame->data[0] + static_cast<std::ptrdiff_t>(s->frame->linesize[0]) * y,
                  top - static_cast<std::ptrdiff_t>(row) * y, static_cast<size_t>(width) * 3);
  }
  s->frame->pts = frameCount;
  if (!Encode(0, s->frame)) return false;
  // Advanced only on success, so the count covers frames that were encoded and keeps timestamps
  // consecutive.
  frameCount++;
  return true;
}

// A frame here is one sample for every channel. 10000 frames go out as blocks of 4096, 4096 and
// 1808, with timestamps 0, 4096 and 8192 on a new movie.
bool VidWriter::AddAudio(const std::int16_t* samples, int frames) {
  if (!s || !s->audio || !samples || frames < 0) return false;
  const int channels = s->audio->ch_layout.nb_channels;
  const int chunk = 4096;
  for (int done = 0; done < frames; done += chunk) {
    const int n = frames - done < chunk ? frames - done : chunk;
    AVFrame* f = av_frame_alloc();
    if (!f) return Fail("out of memory");
    f->format = AV_SAMPLE_FMT_S16;
    f->sample_rate = s->audio->sample_rate;
    av_channel_layout_copy(&f->ch_layout, &s->audio->ch_layout);
    f->nb_samples = n;
    if (av_frame_get_buffer(f, 0) < 0) {
      av_frame_free(&f);
      return Fail("out of memory");
    }
    std::memcpy(f->data[0], samples + static_cast<std::ptrdiff_t>(done) * channels,
                static_cast<size_t>(n) * channels * 2);
    f->pts = audioFrames;
    audioFrames += n;
    const bool ok = Encode(1, f);
    // The encoder keeps its own reference if it needs the data, so the frame is freed whether or
    // not encoding worked.
    av_frame_free(&f);
    if (!ok) return false;
  }
  return true;
}

// False if no movie is open, including after an earlier failure, whose message is kept.
bool VidWriter::Close() {
  if (!s) return false;
  bool ok = true;
  if (s->headerWritten) {
    ok = Encode(0, nullptr) && (!s->audio || Encode(1, nullptr));
    // s is tested again because a failed flush has already destroyed it.
    if (s && av_write_trailer(s->format) < 0) ok = Fail("can't finish the movie file");
  }
  // Closed here, not left to ~State, so that an error while writing out buffered data is reported.
  // avio_closep nulls the pointer, so ~State won't close it twice.
  if (s && s->format && s->format->pb && avio_closep(&s->format->pb) < 0)
    ok = Fail("can't close the movie file");
  s.reset();
  return ok;
}
