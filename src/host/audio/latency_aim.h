// How far ahead of the audio device the live sound runs. A short queue is what makes a key's
// answer heard at once, but a busy machine may put the emulation off for longer than the queue
// lasts, and the device then plays silence: a click. So the aim starts low and rises a step
// after an underrun, up to a ceiling. It comes down a small step at a time, and only while the
// deepest the queue has fallen below its aim for the last minute still leaves room to spare:
// the aim settles just above the longest delay the machine has lately shown, without climbing
// and falling through the same clicks again.
#pragma once

#include <array>
#include <cstdint>

namespace host {

class LatencyAim {
 public:
  static constexpr double LOWEST_MS = 30;    // the queue beyond the device's own buffer
  static constexpr double CEILING_MS = 190;  // with a 10 ms device buffer, 200 ms in all
  static constexpr double RAISE_MS = 20;
  static constexpr double LOWER_MS = 5;
  // After a raise, the queue needs a moment to fill to the new aim; underruns meanwhile are the
  // same trouble, not a new one.
  static constexpr double SETTLE_SECONDS = 0.5;
  // The aim comes down at most one step in this long, and not this soon after an underrun.
  static constexpr double CALM_SECONDS = 5;
  // How far back the queue's dips are remembered.
  static constexpr int MEMORY_STRETCHES = 12;  // of CALM_SECONDS: a minute
  // What a lower aim must still leave beyond the deepest dip remembered.
  static constexpr double SPARE_MS = 10;

  // `now` in seconds on any steady clock; `underruns` the device's count so far; `lowest_fill_ms`
  // the lowest the queue fell since the last call.
  void observe(double now, uint64_t underruns, double lowest_fill_ms);

  double aim_ms() const { return aim_ms_; }
  double lowest_ms() const { return lowest_ms_; }
  double highest_ms() const { return highest_ms_; }

 private:
  double deepest_dip_remembered() const;

  double aim_ms_ = LOWEST_MS;
  double lowest_ms_ = LOWEST_MS, highest_ms_ = LOWEST_MS;
  uint64_t underruns_seen_ = 0;
  bool started_ = false;
  double settled_after_ = 0;  // before this, underruns do not raise the aim again
  double calm_since_ = 0;     // the last underrun or step down
  double stretch_start_ = 0;
  std::array<double, MEMORY_STRETCHES> dips_{};  // the deepest dip of each recent stretch, in ms
  int stretch_ = 0;
};

}  // namespace host
