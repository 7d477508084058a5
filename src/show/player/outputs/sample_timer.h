// The three outputs without DMA: an 8-bit converter on the printer port, the PC speaker and the
// FM chip used as a converter. PIT channel 0 interrupts once per output byte and a per-sample
// service sends the next byte of `output_ring`; PlayerPoll refills behind `soft_play_position`.
#pragma once

#include <cstdint>

#include "machine/pc.h"

namespace show::player {

// FM total levels (0 loudest, 3Fh quietest) for output bytes 0..255 in steps of four: the FM
// output's `device_byte_map` holds OPL_LEVELS[byte / 4].
constexpr uint8_t OPL_LEVELS[64] = {
    0x3F, 0x3C, 0x3A, 0x37, 0x34, 0x33, 0x31, 0x2F, 0x2D, 0x2B, 0x29, 0x27, 0x25, 0x24, 0x22, 0x21,
    0x20, 0x1E, 0x1D, 0x1C, 0x1A, 0x19, 0x18, 0x17, 0x16, 0x15, 0x14, 0x14, 0x13, 0x12, 0x11, 0x10,
    0x10, 0x0F, 0x0E, 0x0E, 0x0D, 0x0D, 0x0C, 0x0C, 0x0B, 0x0B, 0x0A, 0x0A, 0x09, 0x09, 0x09, 0x08,
    0x08, 0x08, 0x07, 0x07, 0x07, 0x06, 0x06, 0x06, 0x06, 0x05, 0x05, 0x05, 0x05, 0x04, 0x04, 0x04,
};

// The FM output's translation of output bytes, the `device_byte_map` the player starts with.
constexpr void fill_device_byte_map(uint8_t (&map)[256]) {
  for (int u = 0; u < 256; ++u) map[u] = OPL_LEVELS[u / 4];
}

// In player_state.h: `soft_play_position`, the ring offset of the next byte to play, advanced by
// the services; `sample_divisor`, the timer input clocks per output byte, set when the timer
// starts; and the shared service:

// The service riding on the sample clock, and the timer input clocks counted towards its next
// call. `running` keeps a call that lasts longer than its period from starting another inside
// it: the clocks go on counting and the next sample after it makes up.
struct SharedService {
  machine::FarPtr service;
  uint16_t divisor = 0;
  uint32_t clocks = 0;
  bool running = false;
};

// Device parts of PlayerInit.
void build_speaker_map();
void opl_dac_setup();
// Device parts of PlayerStart.
void speaker_setup();
void start_sample_timer();
// Device part of PlayerStop: PIT channel 0 back to 18.2 Hz, the speaker gate put back, end of
// interrupt.
void stop_sample_timer();

// A second service beside the per-sample one. The timer-driven outputs own IRQ 0 at the sample
// rate, so a program's own timer service (the show's 70 Hz one) cannot have the timer to
// itself: the per-sample service counts the timer input clocks of its samples and, every
// `divisor` of them, calls `service` after its own end of interrupt and with interrupts
// enabled, so the samples go on while the service works. The service is an interrupt service
// (it sends its own end of interrupt, which then finds nothing in service). A null service
// takes it back.
void share_sample_timer(machine::FarPtr service, uint16_t divisor);

void lpt_dac_isr(machine::Registers& registers);
void speaker_isr(machine::Registers& registers);
void opl_dac_isr(machine::Registers& registers);

}  // namespace show::player
