// The two DMA outputs: Sound Blaster (one 4,096-byte block per DSP command) and Sound Blaster Pro
// (high-speed auto-initialised playback, mono or stereo). DMA channel 1 plays `output_ring` in
// auto-initialise mode while PlayerPoll refills it behind the play position.
#pragma once

#include <cstdint>

#include "machine/pc.h"

namespace show::player {

// Sound Blaster Pro mixer register 0Eh: stereo or mono, output filter off (PlayerInit).
void sbpro_set_output_mode(bool stereo);
// Device part of PlayerInit for both codes: DSP reset, speaker on, time constant. False when
// the DSP does not answer its reset; then nothing more is sent.
bool sb_init(uint8_t rate_index);
// sb_init sets `sb_microseconds_per_byte` (player_state.h): the card takes one byte every
// 256 - time constant microseconds (its DSP clock is 1 MHz).
// Device part of PlayerStart, after the ring is mixed and `sb_block_isr` installed.
void sb_start();
// Device part of PlayerStop, after the vector is put back.
void sb_stop();
// Bytes of the current turn of the ring already played, from DMA channel 1's count, even.
uint16_t sb_play_position();
// The service on the card's interrupt line.
void sb_block_isr(machine::Registers& registers);

}  // namespace show::player
