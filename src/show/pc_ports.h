// The PC's fixed ports, interrupt vectors and DOS entry as the program uses them, named once:
// the show's own services, the player's outputs and the module player's program share them.
#pragma once

#include <cstdint>

namespace show::pc_ports {

// The interrupt controllers.
constexpr uint16_t PIC_MASTER_COMMAND = 0x20;
constexpr uint16_t PIC_MASTER_MASK = 0x21;
constexpr uint16_t PIC_SLAVE_COMMAND = 0xA0;
constexpr uint16_t PIC_SLAVE_MASK = 0xA1;
constexpr uint8_t END_OF_INTERRUPT = 0x20;  // non-specific

// The timer chip.
constexpr uint16_t PIT_COUNTER_0 = 0x40;
constexpr uint16_t PIT_COUNTER_2 = 0x42;
constexpr uint16_t PIT_CONTROL = 0x43;
constexpr uint8_t COUNTER_0_SQUARE_WAVE = 0x36;  // low then high byte, mode 3

// The keyboard controller and the system control port.
constexpr uint16_t KEYBOARD_DATA = 0x60;
constexpr uint16_t SYSTEM_CONTROL = 0x61;

// Interrupt vectors.
constexpr uint8_t TIMER_VECTOR = 0x08;
constexpr uint8_t KEYBOARD_VECTOR = 0x09;
constexpr uint8_t DOS_INTERRUPT = 0x21;

// DOS functions (in AX).
constexpr uint16_t DOS_ALLOCATE = 0x4800;
constexpr uint16_t DOS_RESIZE = 0x4A00;

}  // namespace show::pc_ports
