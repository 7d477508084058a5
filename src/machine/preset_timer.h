// The pair of 8-bit timers of the FM chip, which the UltraSound copies for programs written for
// that chip: each counts up from its preset in fixed units (80 and 320 microseconds), and at the
// overflow sets its flag unless masked, tells its owner and starts again from the preset until
// it is stopped.
#pragma once

#include <cstdint>
#include <functional>

#include "machine/clock.h"

namespace machine {

class PresetTimer {
 public:
  static constexpr Time UNITS[2] = {80 * MICROSECOND, 320 * MICROSECOND};  // timer 1, timer 2

  PresetTimer(Clock& clock, Time unit, std::function<void()> on_overflow = {})
      : clock_(clock), unit_(unit), on_overflow_(std::move(on_overflow)) {}
  PresetTimer(const PresetTimer&) = delete;
  PresetTimer& operator=(const PresetTimer&) = delete;

  // Starts the count from the preset, or stops it; starting a running timer changes nothing.
  void set_running(bool run);
  // Everything back to its state at power-on.
  void reset();

  uint8_t preset = 0;
  bool masked = false;   // an overflow does not set the flag
  bool expired = false;  // the flag: an overflow happened

 private:
  void count();
  void overflow();

  Clock& clock_;
  Time unit_;
  std::function<void()> on_overflow_;
  bool running_ = false;
  Clock::Event overflow_{clock_, Clock::call<&PresetTimer::overflow>, this};
};

}  // namespace machine
