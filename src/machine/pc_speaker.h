// The PC speaker: the cone follows OUT2 of the timer's counter 2 ANDed with the speaker data
// enable (port 61h bit 1). Between two changes of the counter or of port 61h the signal is
// known exactly (a one-shot that goes high after its count, or a square wave), so it is followed
// edge by edge and averaged into frames; a low-pass stands for the cone, which is what turns a
// train of pulses of varying width into a level (pulse-width sample playback).
#pragma once

#include <cstdint>

#include "machine/analog_output.h"
#include "machine/clock.h"
#include "machine/pit.h"
#include "machine/system_control.h"

namespace machine {

class PcSpeaker {
 public:
  PcSpeaker(Clock& clock, AudioMixer& mixer, Pit& pit, SystemControl& system_control);
  ~PcSpeaker();

 private:
  enum class Shape : uint8_t { Constant, OneShot, Periodic };
  // The signal as it stands since the last change.
  struct Signal {
    Shape shape = Shape::Constant;
    bool high = false;  // the level of a constant signal
    Time origin = 0;    // when the count was loaded
    uint32_t count = 0;
    uint8_t mode = 0;
  };

  static double level(bool high) { return high ? 1.0 : -1.0; }
  Signal current_signal() const;
  void changed();
  // Accumulates the signal from the last point reached up to `until`.
  void advance(Time until);
  bool holds_still(Time at) const;
  void flush();
  void schedule_flush();

  Clock& clock_;
  Pit& pit_;
  SystemControl& system_control_;
  AnalogOutput output_;
  Signal signal_;
  Time cursor_ = 0;
  Clock::Event flush_event_{clock_, Clock::call<&PcSpeaker::flush>, this};
};

}  // namespace machine
