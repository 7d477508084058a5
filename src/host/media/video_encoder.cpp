/*
 * Records pictures and sound into an MP4 (H.264 and AAC) or Matroska (FFV1 and FLAC) file with
 * FFmpeg. Opening sets up the muxer, both encoders and their streams, then the file, and writes
 * the header last. Pictures are scaled and sound is cut into encoder-sized frames; both then pass
 * through encode(), which hands packets to the muxer, whose bytes reach the OutputFile through
 * write_packet and seek. The first error is kept in error_ and makes later pictures and sound
 * return false. finish() must be called to drain the encoders, write the trailer and give the file
 * its name.
 */
#include "host/media/video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>
#include <climits>

namespace host {

namespace {

// H.264 at a quality where the scaled pixels keep their edges. The fastest preset: one core
// encodes 1440x1080 at 70 frames a second faster than real time, at the cost of a larger file
// (the slower presets look no better here: SSIM 0.995 with all of them).
constexpr const char* H264_PRESET = "ultrafast";
constexpr const char* H264_QUALITY = "18";  // constant rate factor: lower is better
constexpr int64_t AAC_BITS_PER_SECOND = 192'000;

std::string av_error_text(int av_error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(av_error, text, sizeof text);
  return text;
}

}  // namespace

// After a successful finish() the output context is already gone and abandon() has no temporary
// file left to remove, so this then only frees the FFmpeg objects.
VideoEncoder::~VideoEncoder() {
  // A recording never finished does not take the file's name.
  if (container_ && container_->pb) {
    // The buffer is freed through the context because FFmpeg may have replaced the one it was
    // given. avformat_free_context does not free a custom pb, so it is done here, while container_
    // still exists.
    av_freep(&container_->pb->buffer);
    avio_context_free(&container_->pb);
  }
  file_.abandon();
  av_frame_free(&scaled_);
  av_frame_free(&sound_frame_);
  av_packet_free(&packet_);
  sws_freeContext(scaler_);
  swr_free(&converter_);
  avcodec_free_context(&video_codec_);
  avcodec_free_context(&audio_codec_);
  avformat_free_context(container_);
}

// Keeps only the first error, since later ones tend to follow from it, and returns false so that
// callers can return its result. An av_error of 0 adds no FFmpeg text.
bool VideoEncoder::fail(const std::string& what, int av_error) {
  // A write the file refused says why itself.
  if (error_.empty())
    error_ = file_.failed() ? file_.error() : what + (av_error < 0 ? ": " + av_error_text(av_error) : "");
  return false;
}

bool VideoEncoder::open(const std::string& path, const VideoFormat& format, std::string& error) {
  path_ = path;
  format_ = format;
  av_log_set_level(AV_LOG_ERROR);  // the encoders' reports of their settings are not for users
  std::optional<VideoContainer> container = video_container_for(path);
  // A lambda, so that each early return still reaches the line that copies error_ out to the
  // caller.
  bool ok = [&] {
    if (!container) return fail("the file name must end in .mp4 or .mkv", 0);
    index_at_end_ = container == VideoContainer::Mp4;
    int result = avformat_alloc_output_context2(&container_, nullptr,
                                                container == VideoContainer::Mp4 ? "mp4" : "matroska", path.c_str());
    if (result < 0) return fail("no muxer", result);
    container_->flags |= AVFMT_FLAG_BITEXACT;  // no version strings, dates or random identifiers
    packet_ = av_packet_alloc();
    // The encoders read the container's flags, so the container must exist by now, and both
    // streams must be added before the header is written. The file comes after them, so a missing
    // encoder creates none.
    if (!open_video(*container) || !open_audio(*container)) return false;
    if (!open_file(path)) return false;
    AVDictionary* options = nullptr;
    // The pictures' own clock, so that every frame lasts exactly as long as the others.
    if (container == VideoContainer::Mp4)
      av_dict_set_int(&options, "video_track_timescale", format.ticks_per_second, 0);
    result = avformat_write_header(container_, &options);
    // avformat_write_header leaves the options it did not use in the dictionary, so it is freed
    // whether or not the header succeeded.
    av_dict_free(&options);
    if (result < 0) return fail("cannot write " + path, result);
    header_written_ = true;
    avio_flush(container_->pb);  // a full disk shows itself now rather than later
    if (container_->pb->error < 0) return fail("cannot write " + path, container_->pb->error);
    return true;
  }();
  error = error_;
  return ok;
}

namespace {
constexpr int IO_BUFFER_BYTES = 1 << 16;
}  // namespace

// Puts an output context of our own in front of file_. A stream gets no seek callback, which tells
// the muxer that it cannot go back to fill in sizes.
bool VideoEncoder::open_file(const std::string& path) {
  if (!file_.open(path)) return fail(file_.error(), 0);
  position_ = 0;
  auto* buffer = static_cast<unsigned char*>(av_malloc(IO_BUFFER_BYTES));
  if (buffer)
    container_->pb =
        avio_alloc_context(buffer, IO_BUFFER_BYTES, 1, this, nullptr, write_packet, file_.streams() ? nullptr : seek);
  if (!container_->pb) {
    av_free(buffer);
    return fail("cannot write " + path + ": out of memory", 0);
  }
  return true;
}

// FFmpeg calls this with each full or flushed buffer. A negative result is stored in pb->error,
// which open() and finish() look at after a flush.
int VideoEncoder::write_packet(void* opaque, uint8_t* bytes, int count) {
  auto* self = static_cast<VideoEncoder*>(opaque);
  OutputFile& file = self->file_;
  // At the end of the file the bytes are appended; anywhere else they replace earlier ones. With
  // 1000 bytes written and position_ at 40, 8 bytes overwrite 40 to 47 and position_ becomes 48.
  bool ok = self->position_ == file.size() ? file.write(bytes, size_t(count))
                                           : file.overwrite(self->position_, bytes, size_t(count));
  if (!ok) return AVERROR(EIO);
  self->position_ += uint64_t(count);
  return count;
}

// Moves only position_; the file itself is touched by the next write_packet. AVSEEK_SIZE asks for
// the size and moves nothing. A target past the end is refused, so no gap can arise.
int64_t VideoEncoder::seek(void* opaque, int64_t offset, int whence) {
  auto* self = static_cast<VideoEncoder*>(opaque);
  int64_t size = int64_t(self->file_.size());
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return size;
  int64_t to = whence == SEEK_SET   ? offset
               : whence == SEEK_CUR ? int64_t(self->position_) + offset
               : whence == SEEK_END ? size + offset
                                    : -1;
  if (to < 0 || to > size || self->file_.streams()) return AVERROR(EINVAL);
  self->position_ = uint64_t(to);
  return to;
}

// Returns a context that is not yet open, so that the caller can fill in its settings before
// start_encoder, or null with the error recorded. Callers store it in a member at once, and the
// destructor frees it if a later step fails.
AVCodecContext* VideoEncoder::new_encoder(const char* name) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (!codec) {
    fail(std::string("this FFmpeg has no ") + name + " encoder", 0);
    return nullptr;
  }
  AVCodecContext* c = avcodec_alloc_context3(codec);
  c->thread_count = 1;  // one thread: the same bytes on every run
  c->flags |= AV_CODEC_FLAG_BITEXACT;
  // Some containers, MP4 among them, keep the codec's setup data in their own header instead of in
  // the packets.
  if (container_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  return c;
}

bool VideoEncoder::start_encoder(AVCodecContext* c) {
  int result = avcodec_open2(c, c->codec, nullptr);
  if (result < 0) return fail(std::string("cannot start the ") + c->codec->name + " encoder", result);
  return true;
}

bool VideoEncoder::open_video(VideoContainer container) {
  bool h264 = container == VideoContainer::Mp4;
  AVCodecContext* c = video_codec_ = new_encoder(h264 ? "libx264" : "ffv1");
  if (!c) return false;
  c->width = format_.width;
  c->height = format_.height;
  c->time_base = AVRational{1, int(format_.ticks_per_second)};
  // Reduces the rate to a fraction of ints: 70000 ticks a second at 1000 a frame gives 70/1. The
  // pixel shape below works alike: 320x200 gives 800:960, or 5:6.
  av_reduce(&c->framerate.num, &c->framerate.den, format_.ticks_per_second, format_.ticks_per_frame, INT_MAX);
  // The picture fills a 4:3 screen whatever the file's size.
  av_reduce(&c->sample_aspect_ratio.num, &c->sample_aspect_ratio.den, 4 * int64_t(format_.height),
            3 * int64_t(format_.width), INT_MAX);
  if (h264) {
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    av_opt_set(c->priv_data, "preset", H264_PRESET, 0);
    av_opt_set(c->priv_data, "crf", H264_QUALITY, 0);
  } else {
    c->pix_fmt = AV_PIX_FMT_BGR0;  // RGB as it is: no colour conversion to lose anything
    c->colorspace = AVCOL_SPC_RGB;
    c->level = 3;
  }
  if (!start_encoder(c)) return false;
  // Only after the encoder has started, because the setup data that add_stream copies is made
  // then.
  video_stream_ = add_stream(c);
  video_stream_->avg_frame_rate = c->framerate;
  video_stream_->sample_aspect_ratio = c->sample_aspect_ratio;
  // One picture buffer serves the whole recording. Its format and size must be set before
  // av_frame_get_buffer, which works out the allocation from them.
  scaled_ = av_frame_alloc();
  scaled_->format = c->pix_fmt;
  scaled_->width = c->width;
  scaled_->height = c->height;
  int result = av_frame_get_buffer(scaled_, 0);
  if (result < 0) return fail("no memory for a picture", result);
  return true;
}

bool VideoEncoder::open_audio(VideoContainer container) {
  bool aac = container == VideoContainer::Mp4;
  AVCodecContext* c = audio_codec_ = new_encoder(aac ? "aac" : "flac");
  if (!c) return false;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  av_channel_layout_copy(&c->ch_layout, &stereo);
  c->sample_rate = format_.sample_rate_hz;
  c->sample_fmt = aac ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
  c->time_base = AVRational{1, format_.sample_rate_hz};
  if (aac) c->bit_rate = AAC_BITS_PER_SECOND;
  if (!start_encoder(c)) return false;
  audio_stream_ = add_stream(c);
  sound_frame_ = av_frame_alloc();
  sound_frame_->format = c->sample_fmt;
  // The encoder sets frame_size when it opens. The buffer is made for a full frame; a shorter last
  // one uses part of it.
  sound_frame_->nb_samples = c->frame_size;
  sound_frame_->sample_rate = c->sample_rate;
  av_channel_layout_copy(&sound_frame_->ch_layout, &c->ch_layout);
  int result = av_frame_get_buffer(sound_frame_, 0);
  if (result < 0) return fail("no memory for sound", result);
  // Only the sample format and its layout may change, for AAC from interleaved 16-bit to planar
  // float. The rate is the same on both sides, so a count of frames in gives the same count out.
  result = swr_alloc_set_opts2(&converter_, &c->ch_layout, c->sample_fmt, c->sample_rate, &stereo, AV_SAMPLE_FMT_S16,
                               c->sample_rate, 0, nullptr);
  if (result < 0 || (result = swr_init(converter_)) < 0) return fail("cannot convert the sound", result);
  return true;
}

AVStream* VideoEncoder::add_stream(AVCodecContext* codec) {
  AVStream* stream = avformat_new_stream(container_, nullptr);
  avcodec_parameters_from_context(stream->codecpar, codec);
  // Only a wish: avformat_write_header may choose another time base, which is why encode()
  // rescales each packet.
  stream->time_base = codec->time_base;
  return stream;
}

bool VideoEncoder::picture(const machine::Frame& frame, int64_t pts) {
  if (!error_.empty()) return false;
  // The scaler is kept until the size of the incoming frames changes. SWS_POINT takes the nearest
  // pixel, so edges stay hard.
  scaler_ = sws_getCachedContext(scaler_, frame.width, frame.height, AV_PIX_FMT_RGB24, format_.width, format_.height,
                                 video_codec_->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
  if (!scaler_)
    return fail("cannot scale a picture of " + std::to_string(frame.width) + "x" + std::to_string(frame.height), 0);
  if (video_codec_->colorspace == AVCOL_SPC_BT709) {
    // The matrix the file says it uses, in the range a player expects.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // The 1 marks the RGB input as full range and the 0 the output as limited range; 1 << 16 is
    // 1.0 in fixed point, leaving contrast and saturation unchanged.
    sws_setColorspaceDetails(scaler_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  }
  // The encoder may still hold the previous picture's buffer; this gives a new one in that case
  // instead of changing pixels it has yet to read.
  int result = av_frame_make_writable(scaled_);
  if (result < 0) return fail("no memory for a picture", result);
  const uint8_t* rows[1] = {frame.rgb.data()};
  const int row_bytes[1] = {frame.width * 3};
  sws_scale(scaler_, rows, row_bytes, 0, frame.height, scaled_->data, scaled_->linesize);
  have_picture_ = true;
  return repeat(pts);
}

// Encodes the last scaled picture again at a new time, in ticks. Before the first picture there is
// nothing to show, and that counts as success.
bool VideoEncoder::repeat(int64_t pts) {
  if (!error_.empty()) return false;
  if (!have_picture_) return true;
  scaled_->pts = pts;
  return encode(video_codec_, video_stream_, scaled_);
}

bool VideoEncoder::sound(const int16_t* interleaved, size_t frames) {
  if (!error_.empty()) return false;
  waiting_sound_.insert(waiting_sound_.end(), interleaved, interleaved + frames * 2);
  return encode_sound_frames(false);
}

// Sends the waiting sound in frames of the encoder's size. With a size of 1024, 2500 waiting
// frames give two full ones and leave 452 for later. The short remainder goes out only when
// finishing, because an encoder takes a short frame only as its last.
bool VideoEncoder::encode_sound_frames(bool including_last_partial) {
  size_t frame_size = size_t(audio_codec_->frame_size);
  size_t waiting = waiting_sound_.size() / 2, taken = 0;
  bool ok = true;
  while (ok && (waiting - taken >= frame_size || (including_last_partial && taken < waiting))) {
    int count = int(std::min(frame_size, waiting - taken));
    int result = av_frame_make_writable(sound_frame_);
    if (result < 0) return fail("no memory for sound", result);
    sound_frame_->nb_samples = count;
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(&waiting_sound_[taken * 2])};
    swr_convert(converter_, sound_frame_->data, count, in, count);
    // The audio time base is one sample frame, so the running count is the timestamp.
    sound_frame_->pts = sound_frames_sent_;
    sound_frames_sent_ += count;
    taken += size_t(count);
    ok = encode(audio_codec_, audio_stream_, sound_frame_);
  }
  waiting_sound_.erase(waiting_sound_.begin(), waiting_sound_.begin() + ptrdiff_t(taken * 2));
  return ok;
}

// Sends one frame, or null to drain the encoder, then writes out the packets that are ready. One
// frame may give none or several, as encoders hold some back.
bool VideoEncoder::encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
  int result = avcodec_send_frame(codec, frame);
  if (result < 0) return fail("cannot encode " + path_, result);
  while ((result = avcodec_receive_packet(codec, packet_)) >= 0) {
    // Must come before the rescale, as ticks_per_frame is in the codec's time base.
    if (codec == video_codec_ && packet_->duration == 0) packet_->duration = format_.ticks_per_frame;
    av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    // Takes over the packet's data and leaves packet_ blank for the next round. The muxer may hold
    // it back to put sound and pictures in time order.
    result = av_interleaved_write_frame(container_, packet_);
    if (result < 0) return fail("cannot write " + path_, result);
  }
  // EAGAIN means that the encoder wants more input, EOF that it is drained; both are the normal
  // end of the loop.
  if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
  return fail("cannot encode " + path_, result);
}

bool VideoEncoder::finish(std::string& error) {
  if (header_written_) {
    if (error_.empty()) {
      // The last partial sound must go in before the null frames, after which an encoder takes no
      // more input.
      encode_sound_frames(true);
      encode(video_codec_, video_stream_, nullptr);
      encode(audio_codec_, audio_stream_, nullptr);
    }
    // Also after a failure: the index makes what was written playable.
    int result = av_write_trailer(container_);
    if (result < 0) fail("cannot write " + path_, result);
    // Keeps a second call from writing the trailer again.
    header_written_ = false;
  }
  if (container_ && container_->pb) {
    // Pushes the bytes still in FFmpeg's buffer through write_packet, so that a failure shows
    // before the file is given its name.
    avio_flush(container_->pb);
    if (container_->pb->error < 0) fail("cannot write " + path_, container_->pb->error);
    av_freep(&container_->pb->buffer);
    avio_context_free(&container_->pb);
    if (file_.failed() && index_at_end_) {
      // Nothing reaches the disk after a failed write, so the index written last is not there.
      fail(file_.error(), 0);
      file_.abandon();
    } else {
      // After a failed write the file keeps what the disk took: it plays up to there.
      if (file_.failed()) fail(file_.forgo_unwritten(), 0);
      // forgo_unwritten has cleared the file's error by now, so finish() can still close and name
      // a shortened file, while error_ keeps the reason.
      if (!file_.finish()) fail(file_.error(), 0);
    }
  }
  error = error_;
  return error_.empty();
}

// Counts the sound handed to the encoder, not what still waits for a full frame: 441000 frames at
// 44100 Hz give 10.0.
double VideoEncoder::seconds_of_sound() const { return double(sound_frames_sent_) / format_.sample_rate_hz; }

}  // namespace host
