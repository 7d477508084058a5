// A video file with its sound, written through FFmpeg's libraries: H.264 and AAC in MP4, or
// lossless FFV1 (planar RGB, so every colour stays exact) and FLAC in Matroska. Pictures are
// scaled with sharp pixels to one size for the whole file. The same input gives the same bytes:
// every encoder runs on one thread and the files carry no dates or version strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/media/output_file.h"
#include "machine/frame.h"

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

namespace host {

enum class VideoContainer { Mp4, Matroska };

// By the file name's extension (.mp4 or .mkv, in any case); nothing for any other.
std::optional<VideoContainer> video_container_for(const std::string& path);

struct VideoFormat {
  int width = 1440;
  int height = 1080;
  int64_t ticks_per_second = 0;  // the pictures' time stamps count these
  int64_t ticks_per_frame = 0;   // one picture lasts this long
  int sample_rate_hz = 44100;    // the sound: interleaved 16-bit stereo
};

class VideoEncoder {
 public:
  VideoEncoder() = default;
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // Creates the file and writes its header; false with a reason when it cannot.
  bool open(const std::string& path, const VideoFormat& format, std::string& error);

  // A new picture, shown from `pts` (in ticks) for one frame; repeat() shows the last one again.
  bool picture(const machine::Frame& frame, int64_t pts);
  bool repeat(int64_t pts);
  // Sound that follows the sound before it without a gap; the first sample is at time 0.
  bool sound(const int16_t* interleaved, size_t frames);

  // Encodes what is held back and writes the file's index, also after a failure, so that what
  // was written plays: a Matroska file keeps what the disk took; an MP4 whose index did not
  // reach the disk is not kept. False with the first reason anything failed.
  bool finish(std::string& error);

  const std::string& error() const { return error_; }
  double seconds_of_sound() const;

 private:
  AVCodecContext* new_encoder(const char* name);  // single-threaded, bit-exact
  bool start_encoder(AVCodecContext* codec);
  bool open_video(VideoContainer container);
  bool open_audio(VideoContainer container);
  AVStream* add_stream(AVCodecContext* codec);
  bool encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame);
  bool encode_sound_frames(bool including_last_partial);
  bool fail(const std::string& what, int av_error);
  bool open_file(const std::string& path);
  static int write_packet(void* opaque, uint8_t* bytes, int count);
  static int64_t seek(void* opaque, int64_t offset, int whence);

  VideoFormat format_;
  // The file, written through the checked calls and named only once finished.
  OutputFile file_;
  uint64_t position_ = 0;  // where the muxer writes next
  std::string path_;
  std::string error_;
  AVFormatContext* container_ = nullptr;
  AVCodecContext* video_codec_ = nullptr;
  AVCodecContext* audio_codec_ = nullptr;
  AVStream* video_stream_ = nullptr;
  AVStream* audio_stream_ = nullptr;
  AVFrame* scaled_ = nullptr;  // the last picture at the file's size and pixel format
  bool have_picture_ = false;
  AVFrame* sound_frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::vector<int16_t> waiting_sound_;  // samples not yet a whole frame of the sound's encoder
  SwsContext* scaler_ = nullptr;
  SwrContext* converter_ = nullptr;
  int64_t sound_frames_sent_ = 0;
  bool header_written_ = false;
  bool index_at_end_ = false;  // MP4: without the index written last, the file opens nowhere
};

}  // namespace host
