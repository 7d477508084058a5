// The VGA operations every scene shares: retrace wait, palette upload, row height, screen clear
// and full-screen copy; the mode set is the BIOS's.
#pragma once

#include <cstdint>

#include "show/program/bios_calls.h"

namespace show {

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
