// The band-limited interpolation inside SDL 2.26's rate converter: a Kaiser-windowed sinc, five
// zero crossings each side, its table read with linear steps between 512 entries per crossing.
// Every product and sum happens in the order SDL has them, so the floats come out the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class SincFilter {
 public:
  SincFilter(int from_hz, int to_hz);

  // How many frames SDL keeps back on each side of a block for the filter (0: equal rates).
  static size_t reach(int from_hz, int to_hz);

  // Filters stereo float frames: output frame i lies i * from / to frames into `input`, and the
  // filter reads up to six frames before input[0] and after the last frame it lands on.
  void run(const float* input, size_t output_frames, float* out);

  // Output frames fall on the same places in every run, so for the first frames of a run their
  // input frames and tap weights are worked out once, two frames at a time.
  struct PairPlan {
    int32_t frame[2];
    alignas(16) float weight[12][4];  // per tap (six left, six right): a, a, b, b
  };

 private:
  static constexpr size_t MOST_PLANNED_PAIRS = 4096;
  int from_hz_;
  int to_hz_;
  std::vector<PairPlan> plan_;
  void plan_pairs(size_t pairs);
};

}  // namespace host
