// The file format the program embeds: 768 bytes of palette (256 x red, green, blue, each 0..63)
// followed by 64,000 bytes of pixels, rows from the top.
#pragma once

#include <string>

#include "quantize.h"

namespace pictures {

constexpr int PALETTE_BYTES = PALETTE_ENTRIES * 3;
constexpr int PIXEL_BYTES = SCREEN_PIXELS;
constexpr int PICTURE_FILE_BYTES = PALETTE_BYTES + PIXEL_BYTES;

// Both throw std::runtime_error naming the file when it cannot be written.
void write_picture_file(const std::string& path, const IndexedPicture& picture);
// A PNG of the picture as the screen shows it (DAC steps widened to 8 bits), for looking at.
void write_preview_png(const std::string& path, const IndexedPicture& picture);

}  // namespace pictures
