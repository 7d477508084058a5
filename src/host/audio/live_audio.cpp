/*
 * Feeds the machine's sound to an SDL audio device and holds the caller to the wall clock. play()
 * runs on the caller's thread, putting short pieces into the feed and sleeping until the time the
 * feed returns, while SDL runs callback() on its own thread to take frames out. Both sides meet
 * only in the feed, which exists with or without a device. A nonzero device_ implies that sdl_ is
 * set, so the methods after open() test only device_ before calling SDL.
 */
#include "host/audio/live_audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "host/sdl/quiet_stderr.h"
#include "machine/front_panel.h"

namespace host {

namespace {

constexpr int RATE_HZ = machine::FrontPanel::SOUND_RATE_HZ;
static_assert(RATE_HZ == AudioFeed::RATE_HZ);
constexpr size_t PIECE_FRAMES = size_t(RATE_HZ) * 5 / 1000;

double frames_to_ms(double frames) { return frames * 1000.0 / RATE_HZ; }

double seconds_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

LiveAudio::~LiveAudio() {
  // Closing ends the callbacks while feed_ still exists; members are destroyed only after this
  // body.
  if (device_) sdl_->close_audio_device(device_);
}

bool LiveAudio::open(std::string& note, bool leave_signals) {
  std::string reason;
  sdl_ = sdl_audio_calls(reason);
  if (sdl_) {
    QuietStderr quiet;
    if (leave_signals) sdl_->set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The device's thread asks for real-time scheduling where the system grants it, so that a
    // busy machine does not make it late; where it is refused it runs as before.
    sdl_->set_hint(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "1");
    if (sdl_->init_subsystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec wanted{}, granted{};
      wanted.freq = RATE_HZ;
      wanted.format = AUDIO_S16SYS;
      wanted.channels = 2;
      wanted.samples = DEVICE_FRAMES;
      wanted.callback = callback;
      wanted.userdata = this;
      // The feed is in place before the device's thread may call back into it.
      feed_ = std::make_unique<AudioFeed>(true);
      // With no changes allowed, SDL converts for hardware that differs, so the callback can count
      // on 16-bit stereo at RATE_HZ.
      device_ = sdl_->open_audio_device(nullptr, 0, &wanted, &granted, 0);
      if (device_) device_frames_ = granted.samples;
    }
    if (!device_) reason = sdl_->get_error();
  }
  if (!device_) {
    feed_ = std::make_unique<AudioFeed>(false);
    note = "no audio device (" + reason +
           "), so the sound is not heard; SDL_AUDIODRIVER picks a driver, e.g. SDL_AUDIODRIVER=pulseaudio or alsa";
    return false;
  }
  // SDL opens a device paused; the callback starts asking for frames only from here.
  sdl_->pause_audio_device(device_, 0);
  return true;
}

void LiveAudio::callback(void* self, Uint8* stream, int bytes) {
  auto& audio = *static_cast<LiveAudio*>(self);
  // SDL counts in bytes, four to a stereo frame: 1764 bytes are 441 frames.
  audio.feed_->take(reinterpret_cast<int16_t*>(stream), size_t(bytes) / (2 * sizeof(int16_t)));
}

void LiveAudio::set_paused(bool paused) {
  // A repeated pause must not reach the code below: it would move paused_at_ forward, and the
  // shift on resuming would leave out the time before it.
  if (paused == paused_) return;
  paused_ = paused;
  if (device_) sdl_->pause_audio_device(device_, paused ? 1 : 0);
  auto now = std::chrono::steady_clock::now();
  if (paused)
    paused_at_ = now;
  else
    feed_->shift(std::chrono::duration<double>(now - paused_at_).count());
}

void LiveAudio::play(const std::vector<int16_t>& sound) {
  // Bound to scaled_ before that is filled; the reference names the vector itself, so the resize
  // below does not upset it.
  const std::vector<int16_t>& frames = gain_ == 1.0 ? sound : scaled_;
  if (gain_ != 1.0) {
    scaled_.resize(sound.size());
    for (size_t i = 0; i < sound.size(); ++i)
      scaled_[i] = int16_t(std::clamp(std::lround(sound[i] * gain_), -32768L, 32767L));
  }
  // A long stretch (the last one, with what the converters held) goes in small pieces, so the
  // queue never holds much more than its aim.
  for (size_t at = 0; at < frames.size() / 2; at += PIECE_FRAMES) {
    size_t piece = std::min(PIECE_FRAMES, frames.size() / 2 - at);
    double due = feed_->put(&frames[at * 2], piece, seconds_now());
    // The clock is read afresh, so time spent in put() is not slept a second time.
    double wait = due - seconds_now();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    // A device far slower than the wall clock holds the machine back rather than lose sound.
    while (device_ && feed_->fifo().wait_until_at_most(feed_->most_frames(), std::chrono::milliseconds(100)) >
                          feed_->most_frames()) {
    }
  }
}

void LiveAudio::drain() {
  if (!device_) return;
  // Comes before the wait, since the queue is about to run empty on purpose and that is no
  // underrun.
  feed_->fifo().stop_counting();
  while (feed_->fifo().wait_until_at_most(0, std::chrono::milliseconds(100)) > 0) {
  }
  // The device's own buffer still holds its last period.
  sdl_->delay(uint32_t(frames_to_ms(device_frames_)) + 1);
}

std::string LiveAudio::describe(const Report& sound) {
  if (!sound.device) return "no audio device; paced by the wall clock";
  char line[400];
  snprintf(line, sizeof line,
           "audio underruns %llu, holes %llu (%.1f ms missing); latency %.0f ms aimed now (lowest %.0f, highest "
           "%.0f), %.1f ms mean, %.1f ms at most; device clock correction %+.2f %%",
           static_cast<unsigned long long>(sound.underruns), static_cast<unsigned long long>(sound.holes),
           sound.missing_ms, sound.latency_target_ms, sound.latency_aim_lowest_ms, sound.latency_aim_highest_ms,
           sound.latency_mean_ms, sound.latency_max_ms, sound.rate_correction * 100);
  return line;
}

LiveAudio::Report LiveAudio::report() const {
  Report report;
  report.device = device_ != 0;
  const LatencyAim& aim = feed_->aim();
  const double device_ms = frames_to_ms(device_frames_);
  report.latency_target_ms = aim.aim_ms() + device_ms;
  report.latency_aim_lowest_ms = aim.lowest_ms() + device_ms;
  report.latency_aim_highest_ms = aim.highest_ms() + device_ms;
  if (!device_) return report;
  AudioFifo::Stats stats = feed_->fifo().stats();
  report.underruns = stats.underruns;
  report.holes = stats.holes;
  report.missing_ms = frames_to_ms(double(stats.missing_frames));
  // Before the first take there is nothing to divide by, and the mean stays 0.
  if (stats.takes) report.latency_mean_ms = frames_to_ms(double(stats.fill_sum) / double(stats.takes) + device_frames_);
  report.latency_max_ms = frames_to_ms(double(stats.fill_max) + device_frames_);
  // A ratio of 0.998 gives -0.002, which describe() prints as -0.20 %.
  report.rate_correction = feed_->corrector().ratio() - 1.0;
  return report;
}

}  // namespace host
