#include "show/control/interrupt_services.h"

#include "show/control/memory_map.h"
#include "show/control/tick_count.h"
#include "show/pc_ports.h"

namespace show {

machine::Shared<int32_t> tick_count{0};
machine::Shared<uint8_t> last_scancode{0};
machine::Shared<uint8_t> key_event{0};
uint16_t timer_divisor = TIMER_DIVISOR_70HZ;

namespace {

using machine::FarPtr;
using machine::pc;
using machine::Registers;
using namespace pc_ports;

constexpr uint8_t KEYBOARD_ACKNOWLEDGE = 0x80;

FarPtr saved_keyboard_vector;
FarPtr saved_timer_vector;
bool timer_is_installed = false;
bool timer_is_shared = false;
TimerHook timer_hook = nullptr;
TimerSharer timer_sharer = nullptr;

void keyboard_isr(Registers&) {
  last_scancode.in_service() = pc().in8(KEYBOARD_DATA);
  key_event.in_service() = 1;
  uint8_t control = pc().in8(SYSTEM_CONTROL);
  pc().out8(SYSTEM_CONTROL, control | KEYBOARD_ACKNOWLEDGE);
  pc().out8(SYSTEM_CONTROL, control);
  pc().out8(PIC_MASTER_COMMAND, END_OF_INTERRUPT);
}

void timer_isr(Registers&) {
  // The poll comes before the end of interrupt, so nothing else interrupts the player's mixing.
  if (timer_hook) timer_hook();
  pc().out8(PIC_MASTER_COMMAND, END_OF_INTERRUPT);
  tick_count.in_service() += 1;
}

// Each install puts the service's code in place afresh, so a new machine always finds it.
FarPtr keyboard_isr_address() { return pc().install_routine(CODE_SEGMENT, keyboard_isr); }
FarPtr timer_isr_address() { return pc().install_routine(CODE_SEGMENT, timer_isr); }

void program_timer(uint16_t divisor) {
  pc().out8(PIT_CONTROL, COUNTER_0_SQUARE_WAVE);
  pc().out8(PIT_COUNTER_0, uint8_t(divisor));
  pc().out8(PIT_COUNTER_0, uint8_t(divisor >> 8));
}

}  // namespace

void set_timer_hook(TimerHook hook) { timer_hook = hook; }
void set_timer_sharer(TimerSharer sharer) { timer_sharer = sharer; }
bool timer_installed() { return timer_is_installed; }

void install_keyboard() {
  pc().cli();
  saved_keyboard_vector = pc().get_vector(KEYBOARD_VECTOR);
  pc().set_vector(KEYBOARD_VECTOR, keyboard_isr_address());
  pc().out8(PIC_MASTER_COMMAND, END_OF_INTERRUPT);
  pc().out8(PIC_MASTER_MASK, 0x00);
  pc().sti();
}

void restore_keyboard() {
  pc().cli();
  pc().set_vector(KEYBOARD_VECTOR, saved_keyboard_vector);
  pc().out8(PIC_MASTER_COMMAND, END_OF_INTERRUPT);
  pc().sti();
}

void install_timer() {
  // A music output that plays one byte per timer interrupt holds the timer at its sample rate.
  // Taking the vector and the rate from it would silence the music, so the service rides on the
  // output's own and is called at the rate `timer_divisor` asks for: tick_count, the polls and
  // the scenes keep their pace.
  if (timer_sharer && timer_sharer(timer_isr_address(), timer_divisor)) {
    timer_is_installed = true;
    timer_is_shared = true;
    return;
  }
  pc().cli();
  saved_timer_vector = pc().get_vector(TIMER_VECTOR);
  pc().set_vector(TIMER_VECTOR, timer_isr_address());
  program_timer(timer_divisor);
  pc().out8(PIC_MASTER_COMMAND, END_OF_INTERRUPT);
  timer_is_installed = true;
  pc().sti();
}

void restore_timer() {
  if (timer_is_shared) {
    timer_sharer(machine::FarPtr{}, 0);
    timer_is_installed = false;
    timer_is_shared = false;
    return;
  }
  pc().cli();
  pc().set_vector(TIMER_VECTOR, saved_timer_vector);
  program_timer(0);
  pc().out8(PIC_MASTER_COMMAND, END_OF_INTERRUPT);
  timer_is_installed = false;
  pc().sti();
}

}  // namespace show
