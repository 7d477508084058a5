// The four setup boxes as text-screen images (a character and an attribute byte per cell, row
// by row, every cell light cyan on blue) and the value each choice stands for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace show {

// Rows of a box: top frame, title, separator, the choices, bottom frame.
constexpr int BOX_ROWS_AROUND_CHOICES = 4;
constexpr int BOX_FIRST_CHOICE_ROW = 3;
constexpr uint8_t BOX_ATTRIBUTE = 0x1B;

struct MenuBox {
  uint8_t width;   // cells
  uint8_t height;  // rows
  const uint8_t* cells;
  int choice_count() const { return height - BOX_ROWS_AROUND_CHOICES; }
};

extern const MenuBox DEVICE_BOX;
extern const MenuBox PORT_BOX;
extern const MenuBox INTERRUPT_BOX;
extern const MenuBox MIXING_SPEED_BOX;

// Choice index to stored value.
constexpr uint8_t DEVICE_CODE_GUS = 0x01;
constexpr uint8_t DEVICE_CODE_SBPRO = 0xC2;  // stereo and 16-bit sums on the Sound Blaster Pro
constexpr uint8_t DEVICE_CODE_SB = 0x40;     // 16-bit sums on the Sound Blaster
constexpr std::array<uint8_t, 3> DEVICE_VALUES = {DEVICE_CODE_GUS, DEVICE_CODE_SBPRO, DEVICE_CODE_SB};
// The low bytes of the ports; every card port offered is 2x0h.
constexpr uint16_t PORT_HIGH_PART = 0x200;
constexpr std::array<uint8_t, 6> PORT_VALUES = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
constexpr std::array<uint8_t, 7> INTERRUPT_VALUES = {2, 3, 5, 7, 9, 11, 15};
// Entries of the player's table of mixing rates: 10,000 Hz to 43,478 Hz.
constexpr std::array<uint8_t, 10> MIXING_RATE_CODES = {0x00, 0x02, 0x04, 0x06, 0x08, 0x0A, 0x0C, 0x0E, 0x10, 0x11};

}  // namespace show
