// The palettes of the two frame streams.
#pragma once

#include <array>
#include <cstdint>

#include "show/assets/pictures.h"

namespace show {

using PaletteTable = std::array<uint8_t, PALETTE_BYTES>;

// A blue-to-white ramp over entries 0..30 (everything a nibble frame can expand to); the rest
// white.
extern const PaletteTable NIBBLE_PALETTE;
// Entry i is grey level i for i = 0..63; the rest black.
extern const PaletteTable CLIP_PALETTE;

}  // namespace show
