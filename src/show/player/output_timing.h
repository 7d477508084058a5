// How fast the player's own output takes its bytes, as the player set it up: the one place that
// knows, so a program that waits for a frame to sound need not work it out again.
#pragma once

#include <cstdint>

#include "machine/time.h"

namespace show::player {

// How long the output that PlayerStart began takes to play `frames` mixed frames: the Sound
// Blasters take a byte (a sample of one side) per their time constant, the timer-driven outputs
// a frame per timer period. The UltraSound plays the card's own voices and has no such figure
// (0).
machine::Time output_duration(uint64_t frames);

}  // namespace show::player
