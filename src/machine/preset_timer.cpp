#include "machine/preset_timer.h"

namespace machine {

void PresetTimer::set_running(bool run) {
  if (run == running_) return;
  running_ = run;
  if (run) {
    count();
  } else {
    clock_.cancel(event_);
    event_ = 0;
  }
}

void PresetTimer::reset() {
  clock_.cancel(event_);
  event_ = 0;
  running_ = false;
  preset = 0;
  masked = false;
  expired = false;
}

void PresetTimer::count() {
  Time period = Time(256 - preset) * unit_;
  event_ = clock_.schedule(clock_.now() + period, [this] {
    event_ = 0;
    if (!masked) expired = true;
    if (on_overflow_) on_overflow_();
    if (running_) count();  // the count reloads from the preset and goes on
  });
}

}  // namespace machine
