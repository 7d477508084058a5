#include "host/audio/audio_feed.h"

namespace host {

namespace {

size_t ms_to_frames(double ms) { return size_t(ms * AudioFeed::RATE_HZ / 1000); }

}  // namespace

AudioFeed::AudioFeed(bool to_device) : to_device_(to_device), corrector_(ms_to_frames(LatencyAim::LOWEST_MS)) {}

double AudioFeed::put(const int16_t* interleaved_stereo, size_t frames, double now) {
  if (!started_) {
    started_ = true;
    start_ = now;
  }
  if (to_device_) {
    size_t lowest = fifo_.take_lowest_fill();
    double lowest_ms = lowest == SIZE_MAX ? 1e9 : double(lowest) * 1000 / RATE_HZ;
    double aim_before = aim_.aim_ms();
    aim_.observe(now, fifo_.stats().underruns, lowest_ms);
    if (aim_.aim_ms() != aim_before) corrector_.set_aim(ms_to_frames(aim_.aim_ms()));
    corrector_.observe(fifo_.fill(), double(frames) / RATE_HZ);
    corrected_.clear();
    corrector_.process(interleaved_stereo, frames, corrected_);
    fifo_.put(corrected_.data(), corrected_.size() / 2);
  }
  frames_played_ += frames;
  // Due when the wall clock is no more than the aim behind the sound made so far.
  double due = start_ + double(frames_played_) / RATE_HZ - aim_.aim_ms() / 1000;
  if (now - due > GIVE_UP_CATCHING_UP_SECONDS) {
    start_ += now - due;
    due = now;
  }
  return due;
}

size_t AudioFeed::most_frames() const {
  // A device slower than the corrector can follow (SDL's disk driver on a loaded machine) never
  // catches up: room beyond the aim would only be latency.
  bool device_too_slow = corrector_.ratio() <= 1.0 - DriftCorrector::MOST_CORRECTION + 1e-6;
  return ms_to_frames(aim_.aim_ms() + (device_too_slow ? aim_.aim_ms() : LatencyAim::CEILING_MS));
}

}  // namespace host
