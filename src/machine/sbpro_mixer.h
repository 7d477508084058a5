// The Sound Blaster Pro's mixer chip at base+4 (register index) and base+5 (data). Of its
// registers only 0Eh, output control, acts here: bit 1 selects stereo. The others (volumes,
// input select) are kept and read back, and the output is not scaled by them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "machine/port_bus.h"

namespace machine {

class SbProMixer {
 public:
  static constexpr uint8_t RESET = 0x00;
  static constexpr uint8_t OUTPUT_CONTROL = 0x0E;
  static constexpr uint8_t OUTPUT_STEREO_BIT = 0x02;
  static constexpr uint8_t OUTPUT_FILTER_BYPASS_BIT = 0x20;

  SbProMixer(PortBus& bus, uint16_t base_port);

  bool stereo() const { return registers_[OUTPUT_CONTROL] & OUTPUT_STEREO_BIT; }
  uint8_t reg(uint8_t index) const { return registers_[index]; }
  // Called before every write to a register (the DSP plays what is due under the old settings)
  // and after every write of register 0Eh (the DSP puts its stereo byte order back).
  std::function<void()> before_register_write;
  std::function<void()> on_output_control_write;

 private:
  void reset_registers();
  void write_data(uint8_t value);

  std::array<uint8_t, 256> registers_{};
  uint8_t index_ = 0;
  PortBus::Claim ports_;
};

}  // namespace machine
