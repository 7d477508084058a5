/*
 * Takes over the keyboard interrupt so that each one leaves its byte in last_scancode and sets
 * key_event. Installing saves the previous vector for restoring, so the two calls must come in
 * pairs: a second install in a row would save this service's own vector.
 */
#include "show/setup/keyboard_service.h"

#include "show/pc_ports.h"
#include "show/program/memory_map.h"

namespace show {

machine::Shared<uint8_t> last_scancode{0};
machine::Shared<uint8_t> key_event{0};

namespace {

using machine::FarPtr;
using machine::pc;
using machine::Registers;
using namespace pc_ports;

constexpr uint8_t KEYBOARD_ACKNOWLEDGE = 0x80;

FarPtr saved_keyboard_vector;

void keyboard_isr(Registers&) {
  last_scancode.in_service() = pc().in8(KEYBOARD_DATA);
  key_event.in_service() = 1;
  // The acknowledge bit is raised and then put back, with the port's other bits kept as read.
  uint8_t control = pc().in8(SYSTEM_CONTROL);
  pc().out8(SYSTEM_CONTROL, control | KEYBOARD_ACKNOWLEDGE);
  pc().out8(SYSTEM_CONTROL, control);
  pc().out8(PIC_MASTER_COMMAND, END_OF_INTERRUPT);
}

}  // namespace

void install_keyboard() {
  pc().cli();
  saved_keyboard_vector = pc().get_vector(KEYBOARD_VECTOR);
  // Each install puts the service's code in place afresh, so a new machine always finds it.
  pc().set_vector(KEYBOARD_VECTOR, pc().install_routine(CODE_SEGMENT, keyboard_isr));
  pc().out8(PIC_MASTER_COMMAND, END_OF_INTERRUPT);
  // A zero mask opens all eight lines of the master interrupt controller, the keyboard's among
  // them.
  pc().out8(PIC_MASTER_MASK, 0x00);
  pc().sti();
}

void restore_keyboard() {
  pc().cli();
  pc().set_vector(KEYBOARD_VECTOR, saved_keyboard_vector);
  pc().out8(PIC_MASTER_COMMAND, END_OF_INTERRUPT);
  pc().sti();
}

}  // namespace show
