// How the two frame-stream formats become mode 13h pixels: every stored pixel is followed by an
// in-between pixel, so frames are shown twice as wide as they are stored.
#pragma once

#include <cstdint>

namespace show {

// Nibble frames: 160x100 pixels of 4 bits, two to a byte (low nibble first), rows from the top.
constexpr int NIBBLE_FRAME_WIDTH = 160;
constexpr int NIBBLE_FRAME_HEIGHT = 100;
constexpr int NIBBLE_FRAME_BYTES = NIBBLE_FRAME_WIDTH * NIBBLE_FRAME_HEIGHT / 2;  // 8,000
constexpr int NIBBLE_DISPLAY_BYTES = NIBBLE_FRAME_BYTES * 4;                      // 32,000: rows 0..99

// Clip frames: 96x72 grey levels, one byte each, rows from the top.
constexpr int CLIP_FRAME_WIDTH = 96;
constexpr int CLIP_FRAME_HEIGHT = 72;
constexpr int CLIP_FRAME_BYTES = CLIP_FRAME_WIDTH * CLIP_FRAME_HEIGHT;  // 6,912
constexpr int CLIP_ROWS_SHOWN = 70;
constexpr int CLIP_PIXELS_SHOWN = 92;                          // pixel 92 only feeds the last in-between
constexpr int CLIP_DISPLAY_ROW_BYTES = CLIP_PIXELS_SHOWN * 2;  // 184
constexpr int CLIP_TOP_ROW = 15;
constexpr int CLIP_LEFT_COLUMN = 64;

// Expands a nibble frame into display rows 0..99. The frame is one run of 16,000 pixels: each
// stored pixel is doubled and each in-between pixel is the sum of its two neighbours, so the
// values run 0..30. The run crosses row ends, so a row's last in-between pixel mixes in the
// next row's first pixel; the very last pixel has no successor and repeats itself.
void expand_nibble_frame(const uint8_t* frame, uint8_t* display);

// Expands source row pixels 0..92 into 184 display pixels: each pixel, then the mean of it and
// its right neighbour, rounded down.
void expand_clip_row(const uint8_t* row, uint8_t* display_row);

}  // namespace show
