// The four 320x200 pictures stored in the program, each with its 256-colour palette.
#pragma once

#include <cstdint>

namespace show {

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr int PICTURE_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT;  // 64,000
constexpr int PALETTE_BYTES = 768;

// 256 entries of red, green, blue, each 0..63.
using Palette = uint8_t[PALETTE_BYTES];

struct Picture {
  const uint8_t* pixels;   // 64,000 bytes, one per pixel, rows from the top
  const uint8_t* palette;  // 768 bytes
};

const Picture& logo_picture();
const Picture& presents_picture();
const Picture& title_picture();
const Picture& background_picture();

}  // namespace show
