// The program's 70 Hz timer service, from the start of the music to the end of the program: it
// counts tick_count and polls the music.
#pragma once

#include <cstdint>

#include "machine/pc.h"

namespace show {

// 1,193,182 / 17,019 = 70.11 interrupts per second.
constexpr uint16_t TIMER_DIVISOR_70HZ = 0x427B;

// The reload value install_timer programs; run_show sets it before the one install.
extern uint16_t timer_divisor;

// Puts the service on the timer at `timer_divisor`, or onto the music's output when that holds
// the timer already. The show acknowledges a tick that may have come while the vector changed; a
// program that installs before anything has run has none to acknowledge.
void install_timer(bool acknowledge_pending = true);
// For a program that starts the music after its timer service: when the output took the timer at
// its start, the service rides on it from now on.
void share_timer_with_music();
// Takes the service off the music's output and the timer, whichever it is on.
void restore_timer();
bool timer_installed();

// What the timer service calls before its end of interrupt (the player's poll, once there is a
// player). Empty by default.
using TimerHook = void (*)();
void set_timer_hook(TimerHook hook);

// Asks the music to carry the timer service when its output holds the timer (the timer-driven
// outputs play one byte per timer interrupt): true when it took the service, to be called every
// `divisor` timer clocks. A null service gives it back. Empty by default: the service then owns
// the timer.
using TimerSharer = bool (*)(machine::FarPtr service, uint16_t divisor);
void set_timer_sharer(TimerSharer sharer);

}  // namespace show
