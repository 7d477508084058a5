// Keeps the audio device's queue at its aim while the virtual PC keeps to the wall clock: the two
// clocks never agree exactly (a sound card's crystal, a capture driver that sleeps in whole
// milliseconds), so the machine's sound is stretched or squeezed by a small, smoothly changing
// ratio instead of letting the queue run dry or overflow. Nothing is thrown away.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class DriftCorrector {
 public:
  static constexpr double MOST_CORRECTION = 0.05;  // never more than 5 % faster or slower

  explicit DriftCorrector(size_t aim_frames) : aim_frames_(double(aim_frames)) {}

  // Takes the queue's fill, once per stretch of `seconds`, and sets the ratio from it: a
  // proportional part for quick answers and an integral part that finds the device's true rate.
  void observe(size_t fill_frames, double seconds);
  double ratio() const { return ratio_; }  // output frames per input frame
  // A new aim for the queue. The fill it is measured against moves with it, so that the rate
  // does not jump: the pacing fills or drains the queue to the new aim on its own.
  void set_aim(size_t aim_frames);

  // Appends `frames` interleaved stereo frames, resampled by the ratio (linear interpolation).
  void process(const int16_t* in, size_t frames, std::vector<int16_t>& out);

 private:
  double aim_frames_;
  double smoothed_fill_ = -1;
  double integral_ = 0;
  double ratio_ = 1;
  double position_ = 0;  // of the next output frame, between the previous input frame and the next
  int16_t previous_[2] = {0, 0};
};

}  // namespace host
