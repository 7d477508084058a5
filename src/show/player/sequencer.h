// The sequencer moves the song through time in ticks: at every tick the current row's effect
// commands act, and every `speed` ticks the next pattern row is read into the channel records.
// On the software outputs ticks are counted in output frames (the render loop, render.h), so the
// song advances exactly as fast as sound is produced.
#pragma once

#include <cstdint>

#include "show/player/view.h"

namespace show::player {

// Periods of the semitones C to B for octave 4 at a C2Spd of 8,363.
constexpr uint16_t PERIOD_TABLE[12] = {1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 907};
constexpr uint32_t NOTE_CONSTANT = 133808;  // 16 x 8,363
// A C2Spd of 0 cannot divide; such an instrument plays at the format's standard rate.
constexpr uint16_t STANDARD_C2SPD = 8363;

// PlayerStart: reads row 0 of the first pattern and computes the tick length.
void start_song();
void play_tick();
void read_row();
void advance_order();
void jump_to_order(uint16_t order);
void update_timing();
uint16_t note_period(uint8_t note, uint8_t instrument);
// The output follows a pitch: the mixer's step, or the card's voice frequency.
void apply_pitch(uint8_t channel, uint16_t period);
// The Gravis UltraSound voice follows the channel's volume; the mixer reads it directly.
void apply_volume(uint8_t channel);

// The hooks for a program that watches the player are in view.h.

}  // namespace show::player
