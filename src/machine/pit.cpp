/*
 * Models the timer without ticking it: a counter holds its reload value and the time it began, and
 * its count and output are computed from the clock when asked for. A control write sets mode and
 * access and halts the counter; count writes then gather the bytes and load them, or leave them
 * waiting while a periodic count runs. Counter 0 also runs on events, where each periodic edge
 * schedules the next. Changes to counter 2 go out through on_counter2_change, after the state has
 * been updated.
 */
#include "machine/pit.h"

namespace machine {

Pit::Pit(Clock& clock, PortBus& bus, std::function<void()> raise_irq0)
    : clock_(clock), raise_irq0_(std::move(raise_irq0)) {
  ports_ = bus.claim(
      0x40, 0x43, [this](uint16_t port) -> uint8_t { return port == 0x43 ? 0xFF : read_counter(port - 0x40); },
      [this](uint16_t port, uint8_t value) {
        if (port == 0x43)
          write_control(value);
        else
          write_count(port - 0x40, value);
      });
  // The BIOS leaves counter 0 in mode 3 with count 0 (18.2 Hz) and counter 2 in mode 3.
  load(0, 0x10000);
  counters_[2].gate = false;
}

int64_t Pit::elapsed_clocks(const Counter& counter) const {
  return time_to_ticks(clock_.now() - counter.origin, PIT_CLOCK_HZ);
}

uint16_t Pit::current_count(const Counter& counter) const {
  if (!counter.counting) return uint16_t(counter.reload);
  int64_t elapsed = elapsed_clocks(counter);
  int64_t n = counter.reload;
  switch (counter.mode) {
    // Past zero the count runs on and the cast wraps it, so one clock after 0 it reads 0xFFFF.
    case 0: return uint16_t(n - elapsed);
    case 2: return uint16_t(n - elapsed % n);
    default: {  // mode 3 counts down by two, twice per period
      int64_t half = (n + 1) / 2;
      int64_t phase = elapsed % n;
      int64_t in_half = phase < half ? phase : phase - half;
      // A count of 5 reads 4, 2, 0 in the longer first half, then 4, 2; a count of 6 reads 6, 4, 2
      // twice.
      return uint16_t((n - 2 * in_half) & ~1);
    }
  }
}

bool Pit::output(int index) const {
  const Counter& counter = counters_[index];
  // With no count loaded, OUT rests low in mode 0 and high in the other modes.
  if (!counter.counting) return counter.mode != 0;
  int64_t elapsed = elapsed_clocks(counter);
  int64_t n = counter.reload;
  switch (counter.mode) {
    case 0: return elapsed > n;
    case 2: return elapsed % n != n - 1;
    default: return elapsed % n < (n + 1) / 2;
  }
}

void Pit::set_gate2(bool high) {
  Counter& counter = counters_[2];
  // Setting the gate to the level it already has must not restart the period.
  if (counter.gate == high) return;
  counter.gate = high;
  // A rising gate restarts modes 2 and 3; mode 0 merely pauses, which the speaker never uses.
  if (high && counter.counting && counter.mode != 0) counter.origin = clock_.now();
  if (on_counter2_change) on_counter2_change();
}

void Pit::write_control(uint8_t value) {
  int index = value >> 6;
  if (index == 3) {  // read-back command (8254)
    for (int i = 0; i < 3; ++i) {
      if (!(value & (2 << i))) continue;
      Counter& counter = counters_[i];
      // The two latch bits are active low: 0xC2 latches both count and status of counter 0. A
      // value latched earlier and not yet read is kept.
      if (!(value & 0x20) && !counter.count_latched) {
        counter.count_latched = true;
        counter.latched_count = current_count(counter);
        counter.read_high_next = false;
      }
      if (!(value & 0x10) && !counter.status_latched) {
        counter.status_latched = true;
        counter.status = uint8_t((output(i) ? 0x80 : 0) | (counter.counting ? 0 : 0x40) | (counter.access << 4) |
                                 (counter.mode << 1));
      }
    }
    return;
  }
  Counter& counter = counters_[index];
  uint8_t access = (value >> 4) & 3;
  if (access == 0) {  // latch command; ignored while a latched count is still unread
    if (!counter.count_latched) {
      counter.count_latched = true;
      counter.latched_count = current_count(counter);
      counter.read_high_next = false;
    }
    return;
  }
  counter.access = access;
  counter.mode = (value >> 1) & 7;
  // Modes 6 and 7 are other codes for 2 and 3.
  if (counter.mode > 5) counter.mode -= 4;
  counter.write_high_next = false;
  counter.count_latched = false;
  counter.status_latched = false;
  counter.read_high_next = false;
  counter.pending_reload = false;
  // The counter stands still until a new count is written; for counter 0 this also drops the edge
  // already scheduled.
  stop_counting(index);
  if (index == 2 && on_counter2_change) on_counter2_change();
}

void Pit::write_count(int index, uint8_t value) {
  Counter& counter = counters_[index];
  uint32_t count;
  switch (counter.access) {
    case 1: count = value; break;
    case 2: count = uint32_t(value) << 8; break;
    default:
      if (!counter.write_high_next) {
        counter.low_written = value;
        counter.write_high_next = true;
        if (counter.mode == 0) stop_counting(index);  // the low byte already halts a mode 0 count
        return;
      }
      counter.write_high_next = false;
      count = counter.low_written | (uint32_t(value) << 8);
  }
  // A written 0 stands for the longest count, 65536, which does not fit in the two bytes.
  if (count == 0) count = 0x10000;
  if (counter.mode == 1) counter.mode = 0;  // one-shot modes are treated alike here
  if (counter.counting && (counter.mode == 2 || counter.mode == 3)) {
    counter.pending_reload = true;  // takes effect at the end of the running period
    counter.pending_count = count;
    return;
  }
  load(index, count);
}

void Pit::load(int index, uint32_t count) {
  Counter& counter = counters_[index];
  // A period needs a clock for each level: with a count of 1, mode 2 would be low throughout,
  // while 2 gives one clock high and one low.
  if (count < 2 && counter.mode != 0) count = 2;
  counter.reload = count;
  counter.counting = true;
  counter.origin = clock_.now();
  counter.pending_reload = false;
  // Origin and reload must be set by now, since the edge time is computed from them.
  if (index == 0) schedule_irq0_edge();
  if (index == 2 && on_counter2_change) on_counter2_change();
}

void Pit::stop_counting(int index) {
  counters_[index].counting = false;
  if (index == 0) irq0_edge_.cancel();
}

void Pit::schedule_irq0_edge() {
  const Counter& counter = counters_[0];
  // Rising edges of OUT: once after N + 1 clocks in mode 0, at the end of every period in
  // modes 2 and 3.
  int64_t clocks = counter.mode == 0 ? counter.reload + 1 : counter.reload;
  irq0_edge_.schedule(counter.origin + ticks_to_time(clocks, PIT_CLOCK_HZ));
}

void Pit::irq0_edge() {
  Counter& counter = counters_[0];
  raise_irq0_();
  if (counter.mode == 0) return;
  // The new period starts at the time the edge was scheduled for, so a late-running event would
  // not push the following edges back.
  counter.origin = irq0_edge_.when();
  // A waiting count is taken here, between periods, so the period that just ended kept its full
  // length.
  if (counter.pending_reload) {
    counter.reload = counter.pending_count;
    counter.pending_reload = false;
  }
  schedule_irq0_edge();
}

uint8_t Pit::read_counter(int index) {
  Counter& counter = counters_[index];
  // A latched status is handed out before any count, latched or live.
  if (counter.status_latched) {
    counter.status_latched = false;
    return counter.status;
  }
  uint16_t value = counter.count_latched ? counter.latched_count : current_count(counter);
  uint8_t result;
  switch (counter.access) {
    case 1:
      result = uint8_t(value);
      counter.count_latched = false;
      break;
    case 2:
      result = uint8_t(value >> 8);
      counter.count_latched = false;
      break;
    default:
      result = counter.read_high_next ? uint8_t(value >> 8) : uint8_t(value);
      // A latched count is let go only after its high byte. Without a latch, the two bytes come
      // from the count at two separate moments and may not belong together.
      if (counter.read_high_next) counter.count_latched = false;
      counter.read_high_next = !counter.read_high_next;
  }
  return result;
}

}  // namespace machine
