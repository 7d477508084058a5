/*
 * Holds the mixer chip's registers behind an index port and a data port. A data write goes to the
 * register last selected, with the hooks run around it so that their owner can act under the old
 * settings and then adjust to the new.
 */
#include "machine/sbpro_mixer.h"

namespace machine {

namespace {
constexpr uint16_t INDEX_PORT = 0x04;
constexpr uint16_t DATA_PORT = 0x05;
// Bits 0 and 4 of the output control register always read as 1.
constexpr uint8_t OUTPUT_CONTROL_FIXED_BITS = 0x11;
// Volumes at power-on: the middle of each range, left and right alike.
constexpr uint8_t VOICE_VOLUME = 0x04, MASTER_VOLUME = 0x22, FM_VOLUME = 0x26, CD_VOLUME = 0x28, LINE_VOLUME = 0x2E;
constexpr uint8_t DEFAULT_VOLUME = 0x99;
}  // namespace

SbProMixer::SbProMixer(PortBus& bus, uint16_t base_port) {
  reset_registers();
  uint16_t index_port = uint16_t(base_port + INDEX_PORT);
  // The index is a full byte and the array has 256 entries, so whatever index is written selects a
  // register.
  ports_ = bus.claim(
      index_port, uint16_t(base_port + DATA_PORT),
      [this, index_port](uint16_t port) -> uint8_t { return port == index_port ? index_ : registers_[index_]; },
      [this, index_port](uint16_t port, uint8_t value) {
        if (port == index_port)
          index_ = value;
        else
          write_data(value);
      });
}

void SbProMixer::reset_registers() {
  registers_.fill(0);
  for (uint8_t volume : {VOICE_VOLUME, MASTER_VOLUME, FM_VOLUME, CD_VOLUME, LINE_VOLUME})
    registers_[volume] = DEFAULT_VOLUME;
  registers_[OUTPUT_CONTROL] = OUTPUT_CONTROL_FIXED_BITS;
}

void SbProMixer::write_data(uint8_t value) {
  if (before_register_write) before_register_write();
  if (index_ == RESET) {
    // The value written does not matter, and the selected index stays as it was.
    reset_registers();
    if (on_output_control_write) on_output_control_write();
    return;
  }
  // Forced in before storing, so reads need no special case.
  if (index_ == OUTPUT_CONTROL) value |= OUTPUT_CONTROL_FIXED_BITS;
  registers_[index_] = value;
  if (index_ == OUTPUT_CONTROL && on_output_control_write) on_output_control_write();
}

}  // namespace machine
