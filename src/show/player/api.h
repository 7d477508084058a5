// The music player's one entry: `player_call` takes a function number in AL and the function's
// arguments in the other registers, and reports failure through the carry. Everything a program
// needs to drive the player is here: the function numbers, the device codes, the flags word and
// the table of mixing rates.
#pragma once

#include <cstdint>

#include "machine/pc.h"
#include "machine/time.h"
#include "show/player/s3m_format.h"  // the image load() takes

namespace show::player {

// Function numbers (AL). A number above 8 returns at once and does nothing.
enum class PlayerFunction : uint8_t {
  Nop = 0,
  Init = 1,  // AH device byte, BL rate index, BH IRQ, DX base port; carry: no DSP answer
  Start = 2,
  Stop = 3,
  Poll = 4,
  SuspendPoll = 5,
  ResumePoll = 6,
  Load = 7,  // DX image segment, CX image length in paragraphs (0: up to the end of conventional
             // memory, as the BIOS reports it); carry: unplayable
  Jump = 8,  // AH order index
};
constexpr uint8_t PLAYER_FUNCTION_COUNT = 9;

// The device byte of PlayerInit (AH): the code in bits 0-5, bit 6 asks for 16-bit mixing sums,
// bit 7 for stereo. Codes 5 to 63 all mean the FM chip.
constexpr uint8_t DEVICE_CODE_MASK = 0x3F;
constexpr uint8_t DEVICE_WIDE_MIX_BIT = 0x40;
constexpr uint8_t DEVICE_STEREO_BIT = 0x80;
constexpr uint8_t DEVICE_SB = 0;
constexpr uint8_t DEVICE_GUS = 1;
constexpr uint8_t DEVICE_SBPRO = 2;
constexpr uint8_t DEVICE_LPT_DAC = 3;
constexpr uint8_t DEVICE_SPEAKER = 4;
constexpr uint8_t DEVICE_OPL = 5;

// The player's flags word. Bits not listed are never set.
namespace flag {
constexpr uint16_t BREAK_PENDING = 0x0008;   // a B or C command leaves the pattern after this row
constexpr uint16_t POLL_SUSPENDED = 0x0010;  // PlayerPoll does nothing
constexpr uint16_t ROW_JUST_READ = 0x0100;   // set by every row read, cleared after the next tick
constexpr uint16_t STARTED = 0x0400;         // the output runs
constexpr uint16_t STEREO = 0x0800;          // two output bytes per frame
constexpr uint16_t WIDE_MIX = 0x1000;        // channels are summed in 16-bit words
}  // namespace flag

// Output rates (frames per second in mono, bytes per second in stereo) and the Sound Blaster
// DSP time constant of each: rate = 1,000,000 / (256 - time constant).
struct MixRate {
  uint16_t rate_hz;
  uint8_t time_constant;
};
constexpr int MIX_RATE_COUNT = 18;
constexpr MixRate MIX_RATES[MIX_RATE_COUNT] = {
    {10000, 0x9C}, {12048, 0xAD}, {14085, 0xB9}, {16129, 0xC2}, {17857, 0xC8}, {20000, 0xCE},
    {22222, 0xD3}, {23809, 0xD6}, {26316, 0xDA}, {27778, 0xDC}, {30303, 0xDF}, {32258, 0xE1},
    {34482, 0xE3}, {35714, 0xE4}, {38461, 0xE6}, {40000, 0xE7}, {41667, 0xE8}, {43478, 0xE9},
};

// The entry. Dispatches through a table of nine functions.
void player_call(machine::Registers& registers);

// The nine functions, each taking its arguments from and leaving its result in the registers.
void PlayerNop(machine::Registers& registers);
void PlayerInit(machine::Registers& registers);
void PlayerStart(machine::Registers& registers);
void PlayerStop(machine::Registers& registers);
void PlayerPoll(machine::Registers& registers);
void PlayerSuspendPoll(machine::Registers& registers);
void PlayerResumePoll(machine::Registers& registers);
void PlayerLoad(machine::Registers& registers);
void PlayerJump(machine::Registers& registers);

// For the timer-driven outputs, which own IRQ 0 at the sample rate: lets a program's own timer
// service run beside the per-sample one, called every `divisor` timer input clocks (the rate
// the program would have programmed the timer to) with interrupts enabled. False, and nothing
// changes, when the player's output does not hold the timer; the program then programs the timer
// itself. A null service takes it back; PlayerStop does too.
bool PlayerShareTimer(machine::FarPtr service, uint16_t divisor);

// How long the output that PlayerStart began takes to play `frames` mixed frames: the Sound
// Blasters take a byte (a sample of one side) per their time constant, the timer-driven outputs
// a frame per timer period. The UltraSound plays the card's own voices and has no such figure
// (0). The one place that knows, so a program that waits for a frame to sound need not work it
// out again.
machine::Time output_duration(uint64_t frames);

// The flags word as it stands (for a program that wants to know whether the output runs).
uint16_t player_flags_word();

// Gives the player a fresh state record (player_state.h), as a fresh load of the program would. For test programs and
// hosts that run the player more than once per process.
void reset_player();

}  // namespace show::player
