// Reduction of a painted picture to palette indices in the 6-bit-per-channel VGA palette.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "raster.h"

namespace pictures {

constexpr int PALETTE_ENTRIES = 256;
constexpr int DAC_MAX = 63;

struct DacColour {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const DacColour&) const = default;
};

struct IndexedPicture {
  std::array<DacColour, PALETTE_ENTRIES> palette{};
  std::vector<uint8_t> pixels;  // SCREEN_WIDTH x SCREEN_HEIGHT, rows from the top
};

// A colour of 0..1 channels in DAC steps (0..63), rounded.
DacColour to_dac(Rgb colour);

// Reduces the picture to exactly `colour_count` palette entries, 0 .. colour_count - 1, every one of
// them used by at least one pixel, ordered from dark to light; the rest of the palette is black.
// `dither` (in DAC steps) spreads an ordered pattern over the picture first so that smooth gradients
// do not band. Throws std::runtime_error when the picture holds too few distinct colours.
IndexedPicture reduce_to_exact_palette(const Image& picture, int colour_count, float dither);

// The value of the 8x8 ordered-dither matrix at a pixel, in -0.5 .. 0.5.
float ordered_dither(int x, int y);

}  // namespace pictures
