// The Gravis UltraSound output: the card's own voices play the samples, uploaded at load, and
// the card's timer interrupt runs every sequencer tick. The player mixes nothing for it.
#pragma once

#include <cstdint>

#include "machine/pc.h"
#include "show/player/song.h"

namespace show::player {

constexpr uint16_t GUS_SILENT_VOLUME = 0x4E20;

// GF1 volume words for channel volumes 0 to 64.
constexpr uint16_t GUS_VOLUME_TABLE[65] = {
    0x4E20, 0x9C44, 0xA668, 0xAED0, 0xB250, 0xB5D0, 0xBA08, 0xBD40, 0xC050, 0xC380, 0xC598, 0xC7A8, 0xC9C8,
    0xCBD8, 0xCD68, 0xCEF0, 0xD080, 0xD1F8, 0xD300, 0xD408, 0xD4F8, 0xD5F0, 0xD6F0, 0xD7F0, 0xD8F8, 0xD9E0,
    0xDAF0, 0xDBE0, 0xDCD8, 0xDDD0, 0xDEA0, 0xDF60, 0xE028, 0xE110, 0xE198, 0xE220, 0xE290, 0xE300, 0xE388,
    0xE400, 0xE470, 0xE4E8, 0xE560, 0xE5D8, 0xE650, 0xE6D0, 0xE748, 0xE7C8, 0xE848, 0xE8C0, 0xE948, 0xE9A8,
    0xEA28, 0xEAA8, 0xEB10, 0xEB98, 0xEBF8, 0xEC80, 0xECE8, 0xED70, 0xEDD8, 0xEE40, 0xEE88, 0xEEF8, 0xEF40,
};

// The card's pan positions (0 left .. 15 right) for the two sides of the channel map.
constexpr uint8_t GUS_PAN_LEFT = 4;
constexpr uint8_t GUS_PAN_RIGHT = 11;

// Voice modes (the GF1's voice control register).
constexpr uint8_t MODE_LOOP = 0x08;
constexpr uint8_t MODE_ONCE = 0x00;

// Where a sample lies in the card's memory after the upload, and how its voice plays it.
struct GusSample {
  uint32_t start = 0;
  uint32_t loop_start = 0;
  uint32_t end = 0;
  uint8_t mode = MODE_ONCE;
};

// The output's own records (`player_state.gus`).
struct GusOutputState {
  GusSample samples[INSTRUMENT_SLOTS];
  // Timer interrupts that make one tick (1 unless the tick rate is very low), and those left.
  uint16_t interrupts_per_tick = 1;
  uint16_t interrupts_to_tick = 1;
};

void gus_reset();
void gus_upload_samples();
void gus_set_pan(uint8_t voice, uint8_t pan);
void gus_set_frequency(uint8_t voice, uint16_t period);
void gus_ramp_volume(uint8_t voice, uint16_t target);
void gus_start_voice(uint8_t voice, uint8_t instrument);
void gus_stop_voice(uint8_t voice);
// After each row read: acts on and clears every channel's `voice_requests`.
void gus_row_update();
void gus_start_timer(uint16_t ticks_per_second);
void gus_stop_timer();
void gus_timer_isr(machine::Registers& registers);

}  // namespace show::player
