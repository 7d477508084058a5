// The 8253/8254 programmable interval timer: counters 0 (IRQ 0) and 2 (the speaker), modes 0, 2
// and 3, latch and read-back. Counting is computed from the time a count was loaded, so reading
// a counter and the interrupts it raises agree exactly with the clock.
#pragma once

#include <cstdint>
#include <functional>

#include "machine/clock.h"
#include "machine/port_bus.h"

namespace machine {

class Pit {
 public:
  // `raise_irq0` is called on every rising edge of counter 0's output.
  Pit(Clock& clock, PortBus& bus, std::function<void()> raise_irq0);

  void set_gate2(bool high);
  bool output(int counter) const;  // OUT at the current time
  uint32_t reload(int counter) const { return counters_[counter].reload; }
  uint8_t mode(int counter) const { return counters_[counter].mode; }
  // Whether a full count has been loaded, and when counting from it began (for the speaker,
  // which follows counter 2's output between changes).
  bool counting(int counter) const { return counters_[counter].counting; }
  Time count_origin(int counter) const { return counters_[counter].origin; }
  // Called whenever counter 2 is loaded or its gate changes (for the speaker).
  std::function<void()> on_counter2_change;

 private:
  struct Counter {
    uint8_t mode = 3;
    uint8_t access = 3;  // 1 low byte, 2 high byte, 3 low then high
    uint32_t reload = 0x10000;
    bool counting = false;  // a full count has been loaded
    Time origin = 0;        // time of the load (or the last reload that took a new count)
    bool write_high_next = false;
    uint8_t low_written = 0;
    bool pending_reload = false;  // modes 2/3: a new count waits for the end of the period
    uint32_t pending_count = 0;
    bool gate = true;
    // Latched values waiting to be read, low byte first where the access mode asks for both.
    bool count_latched = false;
    uint16_t latched_count = 0;
    bool read_high_next = false;
    bool status_latched = false;
    uint8_t status = 0;
  };

  uint16_t current_count(const Counter& counter) const;
  int64_t elapsed_clocks(const Counter& counter) const;
  void write_control(uint8_t value);
  void write_count(int index, uint8_t value);
  void load(int index, uint32_t count);
  uint8_t read_counter(int index);
  // Only counter 0's output reaches an interrupt line: its rising edges are events.
  void schedule_irq0_edge();
  void irq0_edge();
  void stop_counting(int index);

  Clock& clock_;
  std::function<void()> raise_irq0_;
  Counter counters_[3];
  Clock::Event irq0_edge_{clock_, Clock::call<&Pit::irq0_edge>, this};
  PortBus::Claim ports_;
};

}  // namespace machine
