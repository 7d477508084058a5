#include "machine/lpt_dac.h"

namespace machine {

namespace {
constexpr uint16_t STATUS_PORT = LptDac::DATA_PORT + 1;
constexpr uint16_t CONTROL_PORT = LptDac::DATA_PORT + 2;
// Not busy, no acknowledge, no paper-out, selected, no error: what a bare converter plug shows.
constexpr uint8_t STATUS_NOTHING_ATTACHED = 0xDF;
constexpr uint8_t CONTROL_UNUSED_BITS = 0xE0;
// Frames are pushed at least this often while the output is awake.
constexpr Time FLUSH_INTERVAL = MILLISECOND;
}  // namespace

LptDac::LptDac(Clock& clock, PortBus& bus, AudioMixer& mixer)
    : clock_(clock), output_(mixer, AnalogOutput::Settings{}) {
  ports_ = bus.claim(
      DATA_PORT, CONTROL_PORT,
      [this](uint16_t port) -> uint8_t {
        if (port == DATA_PORT) return data_;
        if (port == STATUS_PORT) return STATUS_NOTHING_ATTACHED;
        return uint8_t(control_ | CONTROL_UNUSED_BITS);
      },
      [this](uint16_t port, uint8_t value) {
        if (port == DATA_PORT)
          write_data(value);
        else if (port == CONTROL_PORT)
          control_ = value & uint8_t(~CONTROL_UNUSED_BITS);
      });
}

void LptDac::write_data(uint8_t value) {
  if (output_.dormant()) output_.wake(clock_.now(), level(data_));
  output_.hold(clock_.now(), level(data_));
  data_ = value;
  schedule_flush();
}

void LptDac::schedule_flush() {
  if (!flush_event_.pending()) flush_event_.schedule(clock_.now() + FLUSH_INTERVAL);
}

void LptDac::flush() {
  output_.hold(clock_.now(), level(data_));
  if (output_.settled())
    output_.sleep();
  else
    schedule_flush();
}

}  // namespace machine
