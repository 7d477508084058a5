/*
 * Turns a counter into a single clock event at its overflow, scheduled again after each one while
 * the timer runs.
 */
#include "machine/preset_timer.h"

namespace machine {

void PresetTimer::set_running(bool run) {
  if (run == running_) return;
  running_ = run;
  if (run) {
    count();
  } else {
    overflow_.cancel();
  }
}

void PresetTimer::reset() {
  overflow_.cancel();
  running_ = false;
  preset = 0;
  masked = false;
  expired = false;
}

// A preset of 0 takes 256 units, 255 takes one; a preset changed while running counts from the
// next overflow.
void PresetTimer::count() { overflow_.schedule(clock_.now() + Time(256 - preset) * unit_); }

void PresetTimer::overflow() {
  if (!masked) expired = true;
  if (on_overflow_) on_overflow_();
  if (running_) count();  // the count reloads from the preset and goes on
}

}  // namespace machine
