/*
 * Resamples 16-bit stereo by running a cubic through four neighbouring input frames for each
 * output frame. Input is appended to one buffer, and each read makes what output it can, then
 * discards the input it has finished with. The read position counts from the buffer's first frame,
 * so the two must always move together.
 */
#include "host/web/cubic_resampler.h"

#include <algorithm>
#include <cmath>

namespace host {

CubicResampler::CubicResampler(int from_hz, int to_hz) : from_hz_(uint64_t(from_hz)), to_hz_(uint64_t(to_hz)) {}

void CubicResampler::put(const int16_t* interleaved_stereo, size_t frames) {
  kept_.insert(kept_.end(), interleaved_stereo, interleaved_stereo + frames * 2);
  flushed_ = false;
}

int16_t CubicResampler::sample(int64_t index, int side) const {
  // Needs at least one kept frame, or the clamp's range would be empty; get() stops before
  // sampling an empty buffer.
  int64_t last = int64_t(kept_.size() / 2) - 1;
  return kept_[size_t(std::clamp<int64_t>(index, 0, last)) * 2 + size_t(side)];
}

size_t CubicResampler::get(int16_t* interleaved_stereo, size_t frames) {
  const int64_t count = int64_t(kept_.size() / 2);
  size_t made = 0;
  for (; made < frames; ++made) {
    int64_t at = int64_t(position_ / to_hz_);
    // The curve between two frames needs the frame on either side of them, until the end.
    if (flushed_ ? at >= count : at + 2 >= count) break;
    double x = double(position_ % to_hz_) / double(to_hz_);
    for (int side = 0; side < 2; ++side) {
      double p0 = sample(at - 1, side), p1 = sample(at, side), p2 = sample(at + 1, side), p3 = sample(at + 2, side);
      double y = p1 + 0.5 * x * (p2 - p0 + x * (2 * p0 - 5 * p1 + 4 * p2 - p3 + x * (3 * (p1 - p2) + p3 - p0)));
      interleaved_stereo[made * 2 + size_t(side)] = int16_t(std::clamp(std::lround(y), -32768L, 32767L));
    }
    position_ += from_hz_;
  }
  // Keep the frame before the next output's and everything after it.
  uint64_t done = std::min<uint64_t>(position_ / to_hz_, uint64_t(count));
  // With the position in frame 5, four frames go and the position falls back into frame 1, its
  // fraction unchanged.
  if (done > 1) {
    uint64_t drop = done - 1;
    kept_.erase(kept_.begin(), kept_.begin() + long(drop * 2));
    position_ -= drop * to_hz_;
  }
  return made;
}

void CubicResampler::flush() { flushed_ = true; }

machine::ResamplerFactory cubic_resamplers() {
  return [](int from_hz, int to_hz) { return std::make_unique<CubicResampler>(from_hz, to_hz); };
}

}  // namespace host
