#include "host/media/video_recorder.h"

#include <numeric>

#include "machine/front_panel.h"
#include "machine/vga.h"

namespace host {

namespace {

using machine::Vga;

// The pictures' clock ticks a whole number of times per scan line, so that every retrace falls
// on a tick and every frame lasts the same number of ticks: 70.086 Hz exactly.
constexpr int64_t DOTS_PER_TICK = std::gcd(Vga::DOT_CLOCK_HZ, Vga::DOTS_PER_LINE);
constexpr int64_t TICKS_PER_SECOND = Vga::DOT_CLOCK_HZ / DOTS_PER_TICK;
constexpr int64_t TICKS_PER_FRAME = Vga::DOTS_PER_FRAME / DOTS_PER_TICK;
constexpr int64_t TICKS_TO_FIRST_RETRACE = Vga::RETRACE_START_LINE * Vga::DOTS_PER_LINE / DOTS_PER_TICK;

// Enough to even out the encoder's pace without holding much memory.
constexpr int MOST_PICTURES_WAITING = 35;

}  // namespace

VideoRecorder::~VideoRecorder() {
  std::string ignored;
  finish(ignored);
}

bool VideoRecorder::start(const std::string& path, int width, int height, int64_t first_sound_frame,
                          std::string& error) {
  path_ = path;
  VideoFormat format;
  format.width = width;
  format.height = height;
  format.ticks_per_second = TICKS_PER_SECOND;
  format.ticks_per_frame = TICKS_PER_FRAME;
  format.sample_rate_hz = machine::FrontPanel::SOUND_RATE_HZ;
  if (!encoder_.open(path, format, error)) return false;
  // The file's time 0 is the first sound sample it gets; the pictures keep their distance to it.
  origin_ticks_ = (first_sound_frame * TICKS_PER_SECOND + format.sample_rate_hz / 2) / format.sample_rate_hz;
  thread_ = std::thread([this] { encode_pieces(); });
  return true;
}

void VideoRecorder::retrace(int64_t retrace_number, std::shared_ptr<const machine::Frame> picture) {
  if (!thread_.joinable() || ended_) return;
  Piece piece;
  piece.kind = Piece::Kind::Picture;
  piece.pts = retrace_number * TICKS_PER_FRAME + TICKS_TO_FIRST_RETRACE - origin_ticks_;
  piece.picture = std::move(picture);
  hand_over(std::move(piece));
}

void VideoRecorder::sound(const std::vector<int16_t>& frames) {
  if (!thread_.joinable() || ended_ || frames.empty()) return;
  Piece piece;
  piece.kind = Piece::Kind::Sound;
  piece.sound = frames;
  hand_over(std::move(piece));
}

void VideoRecorder::hand_over(Piece piece) {
  std::unique_lock lock(mutex_);
  if (piece.kind == Piece::Kind::Picture) {
    changed_.wait(lock, [this] { return pictures_waiting_ < MOST_PICTURES_WAITING; });
    ++pictures_waiting_;
  }
  pieces_.push_back(std::move(piece));
  changed_.notify_all();
}

void VideoRecorder::encode_pieces() {
  for (;;) {
    Piece piece;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !pieces_.empty(); });
      piece = std::move(pieces_.front());
      pieces_.pop_front();
      if (piece.kind == Piece::Kind::Picture) --pictures_waiting_;
      changed_.notify_all();
    }
    if (piece.kind == Piece::Kind::End) break;
    if (failed_) continue;  // what is still waiting is let go
    bool ok = piece.kind == Piece::Kind::Sound ? encoder_.sound(piece.sound.data(), piece.sound.size() / 2)
              : piece.picture                  ? encoder_.picture(*piece.picture, piece.pts)
                                               : encoder_.repeat(piece.pts);
    if (!ok) failed_ = true;
  }
  std::string error;
  if (!encoder_.finish(error)) failed_ = true;
  error_ = error;
}

void VideoRecorder::end() {
  if (!thread_.joinable() || ended_) return;
  ended_ = true;
  hand_over(Piece{});
}

bool VideoRecorder::finish(std::string& error) {
  end();
  if (thread_.joinable()) thread_.join();
  error = error_;
  return error_.empty();
}

}  // namespace host
