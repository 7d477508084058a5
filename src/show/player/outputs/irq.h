// Hooking the player's interrupt service onto a hardware interrupt line, putting the previous
// service back, and ending an interrupt. Every output uses these.
#pragma once

#include <cstdint>

#include "machine/pc.h"
#include "show/pc_ports.h"

namespace show::player {

using pc_ports::PIC_MASTER_COMMAND;
using pc_ports::PIC_MASTER_MASK;
using pc_ports::PIC_SLAVE_COMMAND;
using pc_ports::PIC_SLAVE_MASK;
constexpr uint8_t NON_SPECIFIC_EOI = pc_ports::END_OF_INTERRUPT;

// The slot PlayerStart replaced and what was in it, for PlayerStop (`saved_irq_vector`).
struct SavedIrqVector {
  uint8_t vector = 0;
  machine::FarPtr service;
  bool saved = false;
};

// Whether a card can sit at that base port and line. Cards sit on the ISA sound-card ports
// 200h..2F0h (jumpered 210h..260h): a configured base elsewhere would point the card's registers
// at the interrupt controllers, the timer or the DMA controller. Lines 0 and 1 belong to the
// timer and the keyboard, and there are no lines past 15 (a larger number would take a vector
// that is not an interrupt line's). Such a card is taken as not there.
bool card_place_possible(uint16_t port, uint8_t line);

// Lines 0 to 7 use vectors 08h to 0Fh, lines 8 to 15 vectors 70h to 77h.
uint8_t irq_vector_number(uint8_t line);
// Remembers the line's current vector, installs `service` there with interrupts disabled and
// sends a non-specific end of interrupt to the master controller.
void install_irq_vector(uint8_t line, machine::Routine service);
// Writes the remembered vector back with interrupts disabled.
void restore_irq_vector();
// End of interrupt for a line: the slave first for lines 8 to 15, then the master.
void acknowledge_irq(uint8_t line);

}  // namespace show::player
