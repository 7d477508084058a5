/*
 * Queues stereo sound between a producer and a device that takes it at its own pace, in a ring
 * that grows when full and gives silence when short. One mutex guards the ring and the statistics,
 * and each take wakes whoever waits for the queue to drain. Positions inside count samples, while
 * callers deal in frames of two samples.
 */
#include "host/audio/audio_fifo.h"

#include <algorithm>
#include <utility>

namespace host {

void AudioFifo::put(const int16_t* interleaved_stereo, size_t frames) {
  std::lock_guard lock(mutex_);
  size_t samples = frames * 2;
  if (queued_ + samples > ring_.size()) {
    // Grow rather than drop: unroll the ring into a larger one.
    std::vector<int16_t> larger(std::max(ring_.size() * 2, queued_ + samples));
    for (size_t i = 0; i < queued_; ++i) larger[i] = ring_[(read_ + i) % ring_.size()];
    ring_ = std::move(larger);
    read_ = 0;
  }
  size_t write = (read_ + queued_) % ring_.size();
  for (size_t i = 0; i < samples; ++i) ring_[(write + i) % ring_.size()] = interleaved_stereo[i];
  queued_ += samples;
  stats_.frames_put += frames;
  // Shortfalls count only once sound has been queued, and never again after stop_counting().
  if (frames > 0 && !stopped_) counting_ = true;
}

void AudioFifo::take(int16_t* interleaved_stereo, size_t frames) {
  {
    std::lock_guard lock(mutex_);
    size_t wanted = frames * 2;
    size_t given = std::min(wanted, queued_);
    for (size_t i = 0; i < given; ++i) interleaved_stereo[i] = ring_[(read_ + i) % ring_.size()];
    std::fill(interleaved_stereo + given, interleaved_stereo + wanted, int16_t(0));
    ++stats_.takes;
    stats_.fill_sum += queued_ / 2;
    stats_.fill_max = std::max(stats_.fill_max, queued_ / 2);
    if (given < wanted && counting_) {
      ++stats_.underruns;
      // Wholly empty takes in a row are one hole: a partial take followed by three empty ones adds
      // four underruns but one hole.
      if (!(in_hole_ && given == 0)) ++stats_.holes;
      stats_.missing_frames += (wanted - given) / 2;
    }
    in_hole_ = given < wanted && counting_;
    read_ = (read_ + given) % ring_.size();
    queued_ -= given;
    lowest_fill_ = std::min(lowest_fill_, queued_ / 2);
    stats_.frames_taken += given / 2;
  }
  taken_.notify_all();
}

// On a timeout the returned fill can still be above `frames`.
size_t AudioFifo::wait_until_at_most(size_t frames, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  taken_.wait_for(lock, timeout, [&] { return queued_ / 2 <= frames; });
  return queued_ / 2;
}

void AudioFifo::stop_counting() {
  std::lock_guard lock(mutex_);
  counting_ = false;
  stopped_ = true;
}

AudioFifo::Stats AudioFifo::stats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

// Reading starts a new measuring period; SIZE_MAX means nothing was taken since the last call.
size_t AudioFifo::take_lowest_fill() {
  std::lock_guard lock(mutex_);
  return std::exchange(lowest_fill_, SIZE_MAX);
}

size_t AudioFifo::fill() const {
  std::lock_guard lock(mutex_);
  return queued_ / 2;
}

}  // namespace host
