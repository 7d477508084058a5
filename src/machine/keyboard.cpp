/*
 * Queues bytes and passes them singly through an output buffer that stays full until port 60h is
 * read, which schedules the next.
 */
#include "machine/keyboard.h"

namespace machine {

Keyboard::Keyboard(Clock& clock, PortBus& bus, std::function<void()> raise_irq1)
    : clock_(clock), raise_irq1_(std::move(raise_irq1)) {
  ports_ = bus.claim(
      0x60, 0x60,
      [this](uint16_t) -> uint8_t {
        if (output_full_) {
          output_full_ = false;
          deliver_next();
        }
        return data_;
      },
      [](uint16_t, uint8_t) {});
}

void Keyboard::send(uint8_t byte) {
  queue_.push_back(byte);
  deliver_next();
}

void Keyboard::deliver_next() {
  if (output_full_ || delivery_.pending() || queue_.empty()) return;
  // The interval runs from the last delivery: after one at 5 ms, a read at 5.2 gives 6, a read at
  // 9 gives 9.
  delivery_.schedule(std::max(clock_.now(), last_delivery_ + BYTE_INTERVAL));
}

void Keyboard::deliver() {
  if (queue_.empty()) return;
  data_ = queue_.front();
  queue_.pop_front();
  output_full_ = true;
  last_delivery_ = clock_.now();
  raise_irq1_();
}

}  // namespace machine
