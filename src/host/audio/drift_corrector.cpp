#include "host/audio/drift_corrector.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {
constexpr double PROPORTIONAL_GAIN = 0.02;  // ratio change per aim's worth of error
constexpr double INTEGRAL_GAIN = 0.05;      // the same, per second of error
constexpr double SMOOTHING_SECONDS = 0.2;   // the queue's fill jumps by a device period at a time
// A busy host makes the fill jump by tens of milliseconds when a thread is put off; followed at
// once, that would be heard as a wobble of pitch. The rate moves at most 2 % in a second,
// which a held note does not show, and still finds a device several percent off within seconds.
constexpr double MOST_CHANGE_PER_SECOND = 0.02;
}  // namespace

void DriftCorrector::observe(size_t fill_frames, double seconds) {
  if (smoothed_fill_ < 0) smoothed_fill_ = double(fill_frames);
  smoothed_fill_ += (double(fill_frames) - smoothed_fill_) * std::min(1.0, seconds / SMOOTHING_SECONDS);
  double error = (smoothed_fill_ - aim_frames_) / aim_frames_;  // > 0: the device is slower
  double integral =
      std::clamp(integral_ + error * seconds, -MOST_CORRECTION / INTEGRAL_GAIN, MOST_CORRECTION / INTEGRAL_GAIN);
  double correction = PROPORTIONAL_GAIN * error + INTEGRAL_GAIN * integral;
  double wanted = 1.0 - std::clamp(correction, -MOST_CORRECTION, MOST_CORRECTION);
  double most_change = MOST_CHANGE_PER_SECOND * seconds;
  // While the rate is held back, the error is not summed up: it would overshoot when let go.
  if (std::fabs(wanted - ratio_) <= most_change) integral_ = integral;
  ratio_ += std::clamp(wanted - ratio_, -most_change, most_change);
}

void DriftCorrector::set_aim(size_t aim_frames) {
  if (smoothed_fill_ >= 0) smoothed_fill_ += double(aim_frames) - aim_frames_;
  aim_frames_ = double(aim_frames);
}

void DriftCorrector::process(const int16_t* in, size_t frames, std::vector<int16_t>& out) {
  const double step = 1.0 / ratio_;  // input frames per output frame
  for (size_t i = 0; i < frames; ++i) {
    const int16_t* next = &in[i * 2];
    while (position_ < 1.0) {
      for (int side = 0; side < 2; ++side)
        out.push_back(int16_t(std::lround(previous_[side] + (next[side] - previous_[side]) * position_)));
      position_ += step;
    }
    position_ -= 1.0;
    previous_[0] = next[0];
    previous_[1] = next[1];
  }
}

}  // namespace host
