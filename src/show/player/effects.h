// The effect commands of a pattern entry. Each letter has two chances to act: a row-start action
// when the row is read (commands up to T) and a per-tick action at every tick while the row
// lasts. The player knows A, B, C, D, E, F, G, H, J, K, L, O, Q, S (C, D, E) and T; every other
// letter is kept in the channel and does nothing, though its info byte still becomes `param`.
#pragma once

#include <cstdint>

namespace show::player {

namespace effect {
constexpr uint8_t SET_SPEED = 1;                 // A
constexpr uint8_t ORDER_JUMP = 2;                // B
constexpr uint8_t PATTERN_BREAK = 3;             // C
constexpr uint8_t VOLUME_SLIDE = 4;              // D
constexpr uint8_t PORTAMENTO_DOWN = 5;           // E
constexpr uint8_t PORTAMENTO_UP = 6;             // F
constexpr uint8_t TONE_PORTAMENTO = 7;           // G
constexpr uint8_t VIBRATO = 8;                   // H
constexpr uint8_t ARPEGGIO = 10;                 // J
constexpr uint8_t VIBRATO_VOLUME_SLIDE = 11;     // K
constexpr uint8_t PORTAMENTO_VOLUME_SLIDE = 12;  // L
constexpr uint8_t SAMPLE_OFFSET = 15;            // O
constexpr uint8_t RETRIGGER = 17;                // Q
constexpr uint8_t SPECIAL = 19;                  // S
constexpr uint8_t SET_TEMPO = 20;                // T
constexpr uint8_t LAST_WITH_ROW_START = SET_TEMPO;
constexpr uint8_t LAST = 26;  // Z

// Sub-commands of S (high nibble).
constexpr uint8_t NOTE_CUT = 0xC;
constexpr uint8_t NOTE_DELAY = 0xD;
constexpr uint8_t PATTERN_DELAY = 0xE;
}  // namespace effect

// Vibrato sine: 64 entries, round(128 x sin(2 pi i / 64)) with +128 kept as 127.
constexpr int8_t VIBRATO_SINE[64] = {
    0,    13,   25,   37,   49,   60,   71,   81,  91,  99,  106,  113,  118,  122,  126,  127,
    127,  127,  126,  122,  118,  113,  106,  99,  91,  81,  71,   60,   49,   37,   25,   13,
    0,    -13,  -25,  -37,  -49,  -60,  -71,  -81, -91, -99, -106, -113, -118, -122, -126, -127,
    -128, -127, -126, -122, -118, -113, -106, -99, -91, -81, -71,  -60,  -49,  -37,  -25,  -13,
};

// Arpeggio period factors, round(65,536 x 2^(-n/12)) with n = 0 kept as 65,535.
constexpr uint16_t ARPEGGIO_FACTORS[16] = {65535, 61858, 58386, 55109, 52016, 49097, 46341, 43740,
                                           41285, 38968, 36781, 34716, 32768, 30929, 29193, 27554};

// Periods that slides produce stay within this range.
constexpr uint16_t PERIOD_MIN = 28;
constexpr uint16_t PERIOD_MAX = 8191;
uint16_t clamp_period(int32_t period);

// The row-start action of commands 0 to 20, with the info byte as read.
void row_start_action(uint8_t channel, uint8_t command, uint8_t info);
// The per-tick action of the channel's current command.
void tick_action(uint8_t channel);

}  // namespace show::player
