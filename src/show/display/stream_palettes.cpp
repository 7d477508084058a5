/*
 * Builds both palettes as constants, three components to an entry in the order the DAC takes them,
 * so they need no set-up call before upload_palette sends them.
 */
#include "show/display/stream_palettes.h"

#include <cstddef>

namespace show {

namespace {

// A nibble is at most 15, so a doubled pixel or a sum of two reaches 30 at most.
constexpr int NIBBLE_RAMP_ENTRIES = 31;
constexpr uint8_t NIBBLE_RAMP[NIBBLE_RAMP_ENTRIES][3] = {
    {0, 0, 0},    {0, 0, 5},    {0, 1, 9},    {1, 3, 14},   {3, 6, 18},   {5, 11, 22},  {9, 16, 27},  {12, 21, 31},
    {14, 24, 33}, {17, 27, 36}, {20, 31, 38}, {23, 34, 41}, {27, 38, 44}, {26, 38, 43}, {26, 37, 43}, {25, 36, 42},
    {25, 36, 42}, {28, 40, 45}, {32, 43, 48}, {35, 47, 50}, {39, 50, 53}, {43, 53, 55}, {45, 54, 55}, {46, 55, 56},
    {48, 56, 57}, {50, 57, 58}, {52, 58, 59}, {54, 58, 59}, {56, 59, 60}, {58, 61, 61}, {60, 62, 62}};
// The VGA DAC takes six bits per component, so 63 is full brightness.
constexpr uint8_t WHITE = 63;
constexpr int CLIP_GREY_LEVELS = 64;

constexpr PaletteTable make_nibble_palette() {
  PaletteTable palette{};
  for (int entry = 0; entry < PALETTE_BYTES / 3; ++entry)
    for (int component = 0; component < 3; ++component)
      palette[size_t(entry * 3 + component)] = entry < NIBBLE_RAMP_ENTRIES ? NIBBLE_RAMP[entry][component] : WHITE;
  return palette;
}

constexpr PaletteTable make_clip_palette() {
  // The braces zero the whole table, which is what leaves the entries from 64 up black.
  PaletteTable palette{};
  for (int entry = 0; entry < CLIP_GREY_LEVELS; ++entry)
    for (int component = 0; component < 3; ++component) palette[size_t(entry * 3 + component)] = uint8_t(entry);
  return palette;
}

}  // namespace

const PaletteTable NIBBLE_PALETTE = make_nibble_palette();
const PaletteTable CLIP_PALETTE = make_clip_palette();

}  // namespace show
