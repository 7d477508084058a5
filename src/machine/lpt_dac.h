// An 8-bit digital-to-analogue converter on the printer port: the data register at 378h drives
// the converter directly, so a byte written there is the output level until the next write
// (80h is the zero line). The status and control registers at 379h and 37Ah answer as a port
// with nothing else attached.
#pragma once

#include <cstdint>

#include "machine/analog_output.h"
#include "machine/clock.h"
#include "machine/port_bus.h"

namespace machine {

class LptDac {
 public:
  static constexpr uint16_t DATA_PORT = 0x378;

  LptDac(Clock& clock, PortBus& bus, AudioMixer& mixer);
  uint8_t data() const { return data_; }

 private:
  static double level(uint8_t byte) { return (int(byte) - 0x80) / 128.0; }
  void write_data(uint8_t value);
  void flush();
  void schedule_flush();

  Clock& clock_;
  AnalogOutput output_;
  uint8_t data_ = 0;
  uint8_t control_ = 0;
  Clock::Event flush_event_{clock_, Clock::call<&LptDac::flush>, this};
  PortBus::Claim ports_;
};

}  // namespace machine
