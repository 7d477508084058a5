/*
 * Fills the gaps between stored pixels from their neighbours, with sums for nibble frames and
 * means for clip rows.
 */
#include "show/display/frame_expansion.h"

namespace show {

void expand_nibble_frame(const uint8_t* frame, uint8_t* display) {
  for (int i = 0; i < NIBBLE_FRAME_BYTES; ++i) {
    uint8_t a = frame[i] & 0x0F;
    uint8_t b = frame[i] >> 4;
    uint8_t c = i + 1 < NIBBLE_FRAME_BYTES ? frame[i + 1] & 0x0F : b;
    uint8_t* out = display + 4 * i;
    // Bytes 0x52 then 0x07 give a = 2, b = 5, c = 7 and the pixels 4, 7, 10, 12.
    out[0] = uint8_t(2 * a);
    out[1] = uint8_t(a + b);
    out[2] = uint8_t(2 * b);
    out[3] = uint8_t(b + c);
  }
}

void expand_clip_row(const uint8_t* row, uint8_t* display_row) {
  for (int x = 0; x < CLIP_PIXELS_SHOWN; ++x) {
    display_row[2 * x] = row[x];
    display_row[2 * x + 1] = uint8_t((row[x] + row[x + 1]) / 2);
  }
}

}  // namespace show
