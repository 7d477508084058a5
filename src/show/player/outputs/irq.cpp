/*
 * Swaps the player's service into an interrupt line's vector and later puts the old one back.
 * install_irq_vector fills `saved_irq_vector`, which restore_irq_vector relies on and without
 * which it does nothing.
 */
#include "show/player/outputs/irq.h"

#include "show/player/player_state.h"
#include "show/program/memory_map.h"

namespace show::player {

using machine::pc;

namespace {
constexpr uint8_t MASTER_VECTOR_BASE = 0x08;
constexpr uint8_t SLAVE_VECTOR_BASE = 0x70;
constexpr uint8_t LINES_PER_CONTROLLER = 8;
constexpr uint16_t CARD_PORT_MASK = 0xFF0F;
constexpr uint16_t CARD_PORT_PATTERN = 0x0200;
constexpr uint8_t FIRST_CARD_LINE = 2;
constexpr uint8_t LAST_CARD_LINE = 15;
}  // namespace

bool card_place_possible(uint16_t port, uint8_t line) {
  // The mask ignores bits 4 to 7, so 220h and 260h both reduce to 200h, while 320h does not.
  return (port & CARD_PORT_MASK) == CARD_PORT_PATTERN && line >= FIRST_CARD_LINE && line <= LAST_CARD_LINE;
}

uint8_t irq_vector_number(uint8_t line) {
  return line < LINES_PER_CONTROLLER ? uint8_t(MASTER_VECTOR_BASE + line)
                                     : uint8_t(SLAVE_VECTOR_BASE + (line - LINES_PER_CONTROLLER));
}

void install_irq_vector(uint8_t line, machine::Routine service) {
  uint8_t vector = irq_vector_number(line);
  machine::FarPtr address = pc().install_routine(CODE_SEGMENT, std::move(service));
  // The old vector must be read before set_vector overwrites it.
  saved_irq_vector = SavedIrqVector{vector, pc().get_vector(vector), true};
  pc().cli();
  pc().set_vector(vector, address);
  pc().sti();
  pc().out8(PIC_MASTER_COMMAND, NON_SPECIFIC_EOI);
}

void restore_irq_vector() {
  if (!saved_irq_vector.saved) return;
  pc().cli();
  pc().set_vector(saved_irq_vector.vector, saved_irq_vector.service);
  pc().sti();
}

void acknowledge_irq(uint8_t line) {
  if (line >= LINES_PER_CONTROLLER) pc().out8(PIC_SLAVE_COMMAND, NON_SPECIFIC_EOI);
  pc().out8(PIC_MASTER_COMMAND, NON_SPECIFIC_EOI);
}

}  // namespace show::player
