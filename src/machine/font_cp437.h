// The 8x16 code page 437 font of the VGA's text mode (glyph index = character code).
#pragma once

#include <cstdint>

namespace machine {

// 16 bytes, one per pixel row from the top, bit 7 the leftmost pixel.
const uint8_t* cp437_glyph(uint8_t code);

}  // namespace machine
