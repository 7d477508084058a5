/*
 * Loads AX, raises the interrupt and takes any answer from the registers; key_waiting peeks, so
 * the key stays buffered for read_key.
 */
#include "show/program/bios_calls.h"

#include "machine/pc.h"

namespace show {

namespace {
constexpr uint8_t VIDEO_INTERRUPT = 0x10;
constexpr uint8_t KEYBOARD_INTERRUPT = 0x16;
}  // namespace

void set_video_mode(uint8_t mode) {
  machine::Registers r;
  r.ax = mode;  // AH = 00h
  machine::pc().interrupt(VIDEO_INTERRUPT, r);
}

bool key_waiting() {
  machine::Registers r;
  r.ax = 0x0100;
  machine::pc().interrupt(KEYBOARD_INTERRUPT, r);
  // Keyboard function 01h sets the zero flag when the buffer is empty.
  return !r.zero;
}

uint16_t read_key() {
  machine::Registers r;
  r.ax = 0x0000;
  machine::pc().interrupt(KEYBOARD_INTERRUPT, r);
  return r.ax;
}

}  // namespace show
