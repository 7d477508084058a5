/*
 * Keeps the byte last written to port 61h and builds each read from its low four bits, the clock
 * and the timer.
 */
#include "machine/system_control.h"

namespace machine {

SystemControl::SystemControl(Clock& clock, PortBus& bus, Pit& pit) : clock_(clock), pit_(pit) {
  ports_ = bus.claim(
      0x61, 0x61,
      [this](uint16_t) -> uint8_t {
        // DRAM refresh toggles bit 4 every 15 microseconds.
        bool refresh = (clock_.now() / (15 * MICROSECOND)) & 1;
        return uint8_t((value_ & 0x0F) | (refresh ? 0x10 : 0) | (pit_.output(2) ? 0x20 : 0));
      },
      [this](uint16_t, uint8_t value) {
        uint8_t changed = uint8_t((value_ ^ value) & 0x03);
        value_ = value;
        // Set before the callback, which thus finds the new gate in place.
        pit_.set_gate2(value & 0x01);
        if (changed && on_speaker_change) on_speaker_change();
      });
}

}  // namespace machine
