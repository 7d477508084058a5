/*
 * Drives the VGA directly through its ports and its memory at A000:0000, and keeps no state
 * between calls.
 */
#include "show/display/vga_primitives.h"

#include "machine/pc.h"
#include "show/assets/pictures.h"

namespace show {

namespace {
constexpr uint16_t INPUT_STATUS_1 = 0x3DA;
constexpr uint8_t VERTICAL_RETRACE = 0x08;
constexpr uint16_t CRTC_INDEX = 0x3D4;
constexpr uint8_t CRTC_MAX_SCAN_LINE = 0x09;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;
constexpr machine::FarPtr SCREEN{0xA000, 0};
}  // namespace

void wait_retrace() {
  machine::Pc& pc = machine::pc();
  // A retrace already under way has to end first; without this wait, two quick calls could both
  // return within the same one.
  pc.in8_until(INPUT_STATUS_1, VERTICAL_RETRACE, 0);
  pc.in8_until(INPUT_STATUS_1, VERTICAL_RETRACE, VERTICAL_RETRACE);
}

void wait_retraces(uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) wait_retrace();
}

void upload_palette(const uint8_t* palette) {
  machine::Pc& pc = machine::pc();
  // The index is written once, since the DAC moves on by itself after each three data bytes.
  pc.out8(DAC_WRITE_INDEX, 0);
  for (int i = 0; i < PALETTE_BYTES; ++i) pc.out8(DAC_DATA, palette[i]);
}

// The low byte selects the register and the high byte is its value: 3 goes out as 0x0309.
void set_max_scan_line(uint8_t value) { machine::pc().out16(CRTC_INDEX, uint16_t(CRTC_MAX_SCAN_LINE | (value << 8))); }

void clear_screen() { machine::pc().fill(SCREEN, 0, PICTURE_BYTES); }

void copy_picture(const uint8_t* pixels) { machine::pc().copy_in(SCREEN, pixels, PICTURE_BYTES); }

}  // namespace show
