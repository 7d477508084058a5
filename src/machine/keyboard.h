// The keyboard interface: scan code set 1 bytes arrive from the keyboard one at a time through
// the data port 60h, each raising IRQ 1. The next byte follows a short while after the previous
// one was read, as a real keyboard's serial link paces them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "machine/clock.h"
#include "machine/port_bus.h"

namespace machine {

class Keyboard {
 public:
  static constexpr Time BYTE_INTERVAL = 1 * MILLISECOND;

  Keyboard(Clock& clock, PortBus& bus, std::function<void()> raise_irq1);

  // Bytes from the keyboard (make codes, break codes, E0h prefixes) in the order sent.
  void send(uint8_t byte);
  uint8_t data() const { return data_; }

 private:
  void deliver_next();
  void deliver();

  Clock& clock_;
  std::function<void()> raise_irq1_;
  std::deque<uint8_t> queue_;
  uint8_t data_ = 0;
  bool output_full_ = false;
  Time last_delivery_ = -BYTE_INTERVAL;
  Clock::Event delivery_{clock_, Clock::call<&Keyboard::deliver>, this};
  PortBus::Claim ports_;
};

}  // namespace machine
