// The BIOS services the program calls: the video mode (int 10h) and the keyboard buffer
// (int 16h).
#pragma once

#include <cstdint>

namespace show {

constexpr uint8_t MODE_TEXT = 0x03;
constexpr uint8_t MODE_PLANAR16 = 0x0D;
constexpr uint8_t MODE_CHAINED256 = 0x13;

void set_video_mode(uint8_t mode);
// Whether a key is waiting in the BIOS's buffer, and the next key (its character code in the
// low byte, its scan code in the high byte).
bool key_waiting();
uint16_t read_key();

}  // namespace show
