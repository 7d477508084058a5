#include "show/control/timer_service.h"

#include "show/pc_ports.h"
#include "show/program/memory_map.h"
#include "show/program/tick_count.h"

namespace show {

uint16_t timer_divisor = TIMER_DIVISOR_70HZ;

namespace {

using machine::FarPtr;
using machine::pc;
using machine::Registers;
using namespace pc_ports;

FarPtr saved_timer_vector;
bool timer_is_installed = false;  // on the timer's vector
bool timer_is_shared = false;     // riding on the music output's own service
TimerHook timer_hook = nullptr;
TimerSharer timer_sharer = nullptr;

void timer_isr(Registers&) {
  // The poll comes before the end of interrupt, so nothing else interrupts the player's mixing.
  if (timer_hook) timer_hook();
  pc().out8(PIC_MASTER_COMMAND, END_OF_INTERRUPT);
  tick_count.in_service() += 1;
}

// Each install puts the service's code in place afresh, so a new machine always finds it.
FarPtr timer_isr_address() { return pc().install_routine(CODE_SEGMENT, timer_isr); }

void program_timer(uint16_t divisor) {
  pc().out8(PIT_CONTROL, COUNTER_0_SQUARE_WAVE);
  pc().out8(PIT_COUNTER_0, uint8_t(divisor));
  pc().out8(PIT_COUNTER_0, uint8_t(divisor >> 8));
}

}  // namespace

void set_timer_hook(TimerHook hook) { timer_hook = hook; }
void set_timer_sharer(TimerSharer sharer) { timer_sharer = sharer; }
bool timer_installed() { return timer_is_installed || timer_is_shared; }

void install_timer(bool acknowledge_pending) {
  // A music output that plays one byte per timer interrupt holds the timer at its sample rate.
  // Taking the vector and the rate from it would silence the music, so the service rides on the
  // output's own and is called at the rate `timer_divisor` asks for: tick_count, the polls and
  // the scenes keep their pace.
  if (timer_sharer && timer_sharer(timer_isr_address(), timer_divisor)) {
    timer_is_shared = true;
    return;
  }
  pc().cli();
  saved_timer_vector = pc().get_vector(TIMER_VECTOR);
  pc().set_vector(TIMER_VECTOR, timer_isr_address());
  program_timer(timer_divisor);
  if (acknowledge_pending) pc().out8(PIC_MASTER_COMMAND, END_OF_INTERRUPT);
  timer_is_installed = true;
  pc().sti();
}

void share_timer_with_music() {
  if (timer_sharer && timer_sharer(timer_isr_address(), timer_divisor)) timer_is_shared = true;
}

void restore_timer() {
  if (timer_is_shared) {
    timer_sharer(machine::FarPtr{}, 0);
    timer_is_shared = false;
  }
  if (timer_is_installed) {
    pc().cli();
    pc().set_vector(TIMER_VECTOR, saved_timer_vector);
    program_timer(0);
    pc().out8(PIC_MASTER_COMMAND, END_OF_INTERRUPT);
    pc().sti();
  }
  timer_is_installed = false;
}

}  // namespace show
