// Port 61h, system control port B: the timer's counter 2 gate (bit 0) and the speaker data
// enable (bit 1). Reads add counter 2's output (bit 5) and the refresh toggle (bit 4). Bit 7,
// which keyboard services pulse to acknowledge a byte, is accepted and has no effect here.
#pragma once

#include <cstdint>
#include <functional>

#include "machine/clock.h"
#include "machine/pit.h"
#include "machine/port_bus.h"

namespace machine {

class SystemControl {
 public:
  SystemControl(Clock& clock, PortBus& bus, Pit& pit);
  bool speaker_enabled() const { return value_ & 0x02; }
  bool gate2() const { return value_ & 0x01; }
  // Called after a write that changed the gate or the speaker data enable.
  std::function<void()> on_speaker_change;

 private:
  Clock& clock_;
  Pit& pit_;
  uint8_t value_ = 0;
  PortBus::Claim ports_;
};

}  // namespace machine
