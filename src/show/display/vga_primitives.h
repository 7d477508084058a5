// The VGA operations every scene shares: mode set, retrace wait, palette upload, row height,
// screen clear and full-screen copy.
#pragma once

#include <cstdint>

namespace show {

constexpr uint8_t MODE_TEXT = 0x03;
constexpr uint8_t MODE_PLANAR16 = 0x0D;
constexpr uint8_t MODE_CHAINED256 = 0x13;

void set_video_mode(uint8_t mode);
// Returns at the start of the next vertical retrace, never in the middle of one.
void wait_retrace();
void wait_retraces(uint16_t count);
// The 768 bytes of a palette to the DAC from entry 0.
void upload_palette(const uint8_t* palette);
// Writes CRTC register 09h (maximum scan line) whole.
void set_max_scan_line(uint8_t value);
// 64,000 zero bytes to A000:0000.
void clear_screen();
// 64,000 bytes of a picture (or of the work buffer) to A000:0000, 32 bits at a time.
void copy_picture(const uint8_t* pixels);

}  // namespace show
