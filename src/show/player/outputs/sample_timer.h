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

// Ring offset of the next byte to play, advanced by the services.
extern uint16_t soft_play_position;
// Timer input clocks per output byte, set when the timer starts.
extern uint16_t sample_divisor;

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
// The play position, the shared service and the divisor back to their state at program start.
void reset_timer_outputs();

void lpt_dac_isr(machine::Registers& registers);
void speaker_isr(machine::Registers& registers);
void opl_dac_isr(machine::Registers& registers);

}  // namespace show::player
