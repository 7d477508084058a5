// Virtual time: one clock for the whole machine, counted in picoseconds. Periodic devices compute
// the time of their n-th event from an origin with exact 128-bit arithmetic, so nothing drifts.
#pragma once

#include <cstdint>

namespace machine {

using Time = int64_t;  // picoseconds since power-on

constexpr Time PICOSECONDS_PER_SECOND = 1'000'000'000'000;
constexpr Time MICROSECOND = 1'000'000;
constexpr Time MILLISECOND = 1'000'000'000;

constexpr uint32_t PIT_CLOCK_HZ = 1'193'182;

// Time of tick `n` of a clock running at rate_numerator / rate_denominator Hz.
constexpr Time ticks_to_time(int64_t n, int64_t rate_numerator, int64_t rate_denominator = 1) {
  return Time((__int128)n * PICOSECONDS_PER_SECOND * rate_denominator / rate_numerator);
}

// Whole ticks of such a clock that have passed in `t`.
constexpr int64_t time_to_ticks(Time t, int64_t rate_numerator, int64_t rate_denominator = 1) {
  return int64_t((__int128)t * rate_numerator / ((__int128)PICOSECONDS_PER_SECOND * rate_denominator));
}

inline double to_seconds(Time t) { return double(t) / double(PICOSECONDS_PER_SECOND); }
inline Time from_seconds(double s) { return Time(s * double(PICOSECONDS_PER_SECOND)); }

}  // namespace machine
