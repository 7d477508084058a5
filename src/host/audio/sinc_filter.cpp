#include "host/audio/sinc_filter.h"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

namespace {

// Five zero crossings each side, 512 table steps between two crossings.
constexpr int STEPS_PER_CROSSING = 512;
constexpr int TABLE_SIZE = STEPS_PER_CROSSING * 5 + 1;

// The modified Bessel function of the first kind, order zero, by its series. Each term from the
// one before: the same doubles as powers taken anew for every term, in a fraction of the time.
double bessel_i0(double x) {
  const double half = x / 2.0;
  const double half_squared = half * half;
  double sum = 1.0;
  double factorial = 1.0;
  double power = 1.0;
  for (int i = 1;; ++i) {
    power *= half_squared;
    const double term = power / (factorial * factorial);
    if (term < double(1.0e-21f)) break;
    sum += term;
    factorial *= double(i + 1);
  }
  return sum;
}

// SDL ships this table as decimal text with nine places; the same rounding gives the same floats.
// Rounded in binary, every entry of the table comes out as printing and reading it back gives
// (the resampler's tests hold it to SDL's output), without a trip through text per entry.
float as_printed(float value) { return float(std::nearbyint(double(value) * 1e9) / 1e9); }

// The right half of a Kaiser-windowed sinc (80 dB) and the step from each entry to the next.
struct FilterTable {
  // A zero tail past the last entry, for the planned pairs' sixth tap (see plan_pairs).
  std::array<float, TABLE_SIZE + STEPS_PER_CROSSING> value{};
  std::array<float, TABLE_SIZE + STEPS_PER_CROSSING> step{};

  FilterTable() {
    const int last = TABLE_SIZE - 1;
    const double beta = 0.1102 * (80.0 - 8.7);
    const double window_peak = bessel_i0(beta);
    value[0] = 1.0f;
    for (int i = 1; i < TABLE_SIZE; ++i) {
      const double x = ((i - last) / 2.0) / (last / 2);
      value[TABLE_SIZE - i] = float(bessel_i0(beta * std::sqrt(1.0 - std::pow(x, 2.0))) / window_peak);
    }
    for (int i = 1; i < TABLE_SIZE; ++i) {
      const float x = (float(i) / float(STEPS_PER_CROSSING)) * float(M_PI);
      value[i] *= std::sin(x) / x;
      step[i - 1] = value[i] - value[i - 1];
    }
    step[last] = 0.0f;
    for (int i = 0; i < TABLE_SIZE; ++i) {
      value[i] = as_printed(value[i]);
      step[i] = as_printed(step[i]);
    }
  }
};

const FilterTable& filter_table() {
  static const FilterTable table;
  return table;
}

// Where one output frame falls on the input, and its place between two input frames.
struct FramePlace {
  int64_t frame;   // the input frame at or before it
  float before;    // its distance from that frame, in input frames
  int first_left;  // the table entries of the nearest taps on each side
  int first_right;
};

// Walks the output frames of one block: frame i lies at i * from / to input frames.
class PlaceWalk {
 public:
  PlaceWalk(int from_hz, int to_hz, size_t first_frame = 0)
      : to_(to_hz),
        whole_step_(from_hz / to_hz),
        fraction_step_(from_hz % to_hz),
        index_(int64_t(first_frame) * from_hz / to_hz),
        fraction_(int64_t(first_frame) * from_hz % to_hz) {}

  FramePlace next() {
    const FramePlace place{index_, float(fraction_) / float(to_), int(fraction_ * STEPS_PER_CROSSING / to_),
                           int((to_ - fraction_) * STEPS_PER_CROSSING / to_)};
    index_ += whole_step_;
    fraction_ += fraction_step_;
    if (fraction_ >= to_) {
      fraction_ -= to_;
      ++index_;
    }
    return place;
  }

 private:
  int64_t to_;
  int64_t whole_step_;
  int64_t fraction_step_;
  int64_t index_;
  int64_t fraction_;  // in 1/to of an input frame
};

// One output frame as SDL computes it: the left wing from the nearest frame outwards, then the
// right wing, each tap weighted by the table entry plus the place times the entry's step.
void filter_frame(const FilterTable& table, const float* input, const FramePlace& place, float* out) {
  const float after = 1.0f - place.before;
  float left = 0.0f;
  float right = 0.0f;
  const float* frame = input + place.frame * 2;
  for (int k = place.first_left; k < TABLE_SIZE; k += STEPS_PER_CROSSING, frame -= 2) {
    const float weight = table.value[size_t(k)] + place.before * table.step[size_t(k)];
    left += frame[0] * weight;
    right += frame[1] * weight;
  }
  frame = input + place.frame * 2 + 2;
  for (int k = place.first_right; k < TABLE_SIZE; k += STEPS_PER_CROSSING, frame += 2) {
    const float weight = table.value[size_t(k)] + after * table.step[size_t(k)];
    left += frame[0] * weight;
    right += frame[1] * weight;
  }
  out[0] = left;
  out[1] = right;
}

#if defined(__SSE2__)
// Two output frames side by side in one vector (left, right, left, right): the same products and
// sums in the same order per lane as one frame alone.
struct PairSum {
  PairSum(const float* input, const SincFilter::PairPlan& plan)
      : plan(plan), a(input + ptrdiff_t(plan.frame[0]) * 2), b(input + ptrdiff_t(plan.frame[1]) * 2) {}

  // Taps 0-5: the left wing outwards from the frame at or before; 6-11: the right wing.
  void add(int tap) {
    const ptrdiff_t offset = tap < 6 ? -2 * tap : 2 * (tap - 5);
    const __m128 low = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(a + offset)));
    const __m128 frames = _mm_loadh_pi(low, reinterpret_cast<const __m64*>(b + offset));
    sum = _mm_add_ps(sum, _mm_mul_ps(frames, _mm_load_ps(plan.weight[tap])));
  }

  const SincFilter::PairPlan& plan;
  const float* a;
  const float* b;
  __m128 sum = _mm_setzero_ps();
};
#endif

float tap_weight(const FilterTable& table, int first, int tap, float place) {
  const size_t k = size_t(first + tap * STEPS_PER_CROSSING);
  return table.value[k] + place * table.step[k];
}

}  // namespace

size_t SincFilter::reach(int from_hz, int to_hz) {
  if (from_hz == to_hz) return 0;
  if (from_hz > to_hz) return size_t((int64_t(STEPS_PER_CROSSING) * from_hz + to_hz - 1) / to_hz);
  return STEPS_PER_CROSSING;
}

SincFilter::SincFilter(int from_hz, int to_hz) : from_hz_(from_hz), to_hz_(to_hz) { filter_table(); }

// A wing has five taps or, at one table phase, six. A planned pair gives every wing six, the
// sixth from the table's zero tail: adding a zero product changes nothing but the sign of an
// exact zero, which the conversion to 16 bits reads as 0 either way.
void SincFilter::plan_pairs(size_t pairs) {
  const FilterTable& table = filter_table();
  plan_.resize(pairs);
  PlaceWalk walk(from_hz_, to_hz_);
  for (PairPlan& plan : plan_) {
    for (int side = 0; side < 2; ++side) {
      const FramePlace place = walk.next();
      plan.frame[side] = int32_t(place.frame);
      const float after = 1.0f - place.before;
      for (int tap = 0; tap < 6; ++tap) {
        const float left = tap_weight(table, place.first_left, tap, place.before);
        const float right = tap_weight(table, place.first_right, tap, after);
        plan.weight[tap][side * 2] = plan.weight[tap][side * 2 + 1] = left;
        plan.weight[6 + tap][side * 2] = plan.weight[6 + tap][side * 2 + 1] = right;
      }
    }
  }
}

void SincFilter::run(const float* input, size_t output_frames, float* out) {
  size_t i = 0;
#if defined(__SSE2__)
  const size_t pairs = std::min(output_frames / 2, MOST_PLANNED_PAIRS);
  if (plan_.size() < pairs) plan_pairs(pairs);
  // Two pairs at once: their sums are independent chains, so one's additions fill the other's wait.
  size_t p = 0;
  for (; p + 2 <= pairs; p += 2) {
    PairSum first(input, plan_[p]);
    PairSum second(input, plan_[p + 1]);
#pragma GCC unroll 12
    for (int tap = 0; tap < 12; ++tap) {
      first.add(tap);
      second.add(tap);
    }
    _mm_storeu_ps(out + p * 4, first.sum);
    _mm_storeu_ps(out + p * 4 + 4, second.sum);
  }
  if (p < pairs) {
    PairSum last(input, plan_[p]);
    for (int tap = 0; tap < 12; ++tap) last.add(tap);
    _mm_storeu_ps(out + p * 4, last.sum);
  }
  i = pairs * 2;
#endif
  const FilterTable& table = filter_table();
  PlaceWalk walk(from_hz_, to_hz_, i);
  for (; i < output_frames; ++i) filter_frame(table, input, walk.next(), out + i * 2);
}

}  // namespace host
