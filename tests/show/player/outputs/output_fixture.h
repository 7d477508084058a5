// The player on a virtual PC with every sound device present, driven as a host program drives it:
// PlayerInit with a device byte, PlayerLoad of a module in DOS memory, PlayerStart, then time
// passing with a poll every 10 ms (the player's sample services do not poll), PlayerStop.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "machine/machine.h"
#include "s3m_writer.h"
#include "show/player/api.h"
#include "show/player/mixer.h"
#include "show/player/settings.h"
#include "show/player/song.h"
#include "support/dos_memory.h"
#include "support/test_pc.h"
#include "support/tone_analysis.h"

namespace output_test {

namespace sp = show::player;

constexpr uint16_t GUS_PORT = 0x240;
constexpr uint8_t GUS_IRQ = 11;
constexpr uint16_t SB_PORT = 0x220;
constexpr uint8_t SB_IRQ = 7;

inline machine::MachineConfig all_devices() {
  machine::MachineConfig config;
  config.gus_port = GUS_PORT;
  config.gus_irq = GUS_IRQ;
  config.sound_blaster.model = machine::SoundBlasterModel::Pro;
  config.sound_blaster.base_port = SB_PORT;
  config.sound_blaster.irq = SB_IRQ;
  return config;
}

class OutputFixture : public ::testing::Test {
 protected:
  static constexpr uint16_t PSP_SEGMENT = 0x0800;
  static constexpr uint16_t PROGRAM_PARAGRAPHS = 0x0100;

  testing_support::TestPc test_pc{all_devices()};

  OutputFixture() {
    sp::reset_player();
    testing_support::shrink_program_block(PSP_SEGMENT, PROGRAM_PARAGRAPHS);
  }
  ~OutputFixture() override { sp::reset_player(); }

  static machine::Pc& pc() { return machine::pc(); }
  machine::Machine& machine() { return test_pc.machine; }

  static bool call(sp::PlayerFunction function, machine::Registers r = {}) {
    r.set_al(uint8_t(function));
    r.carry = false;
    sp::player_call(r);
    return !r.carry;
  }
  static bool init(uint8_t device_byte, uint8_t rate_index, uint16_t port, uint8_t irq) {
    machine::Registers r;
    r.set_ah(device_byte);
    r.bx = uint16_t((irq << 8) | rate_index);
    r.dx = port;
    return call(sp::PlayerFunction::Init, r);
  }
  static bool init_gus() { return init(sp::DEVICE_GUS, 0, GUS_PORT, GUS_IRQ); }

  // PlayerLoad of the module's file image, placed in a DOS block of its own.
  bool load(const std::vector<uint8_t>& image) {
    image_segment = testing_support::place_in_block(image);
    machine::Registers r;
    r.dx = image_segment;
    r.cx = testing_support::paragraphs_for(image.size());
    return call(sp::PlayerFunction::Load, r);
  }
  bool load(const s3m::Module& module) { return load(s3m::write(module)); }

  // Lets `seconds` of virtual time pass with a poll every 10 ms.
  void play(double seconds) {
    constexpr machine::Time POLL_INTERVAL = 10 * machine::MILLISECOND;
    machine::Time end = machine().clock.now() + machine::from_seconds(seconds);
    while (machine().clock.now() < end) {
      machine().run_for(std::min(POLL_INTERVAL, end - machine().clock.now()));
      call(sp::PlayerFunction::Poll);
    }
  }

  uint16_t image_segment = 0;
};

// One cycle of a sine over `bytes` unsigned bytes, repeated `cycles` times, looped throughout.
inline s3m::Sample sine_sample(int bytes, int cycles) {
  s3m::Sample sample;
  for (int i = 0; i < bytes * cycles; ++i)
    sample.data.push_back(uint8_t(128 + std::lround(100 * std::sin(2 * std::numbers::pi * i / bytes))));
  sample.loop = true;
  sample.loop_start = 0;
  sample.loop_end = uint32_t(sample.data.size());
  return sample;
}

// One channel on the left playing `note` of a looped sine from row 0 for the whole pattern.
inline s3m::Module single_note(uint8_t note, int bytes_per_cycle = 32) {
  s3m::Module module;
  module.channel_settings.fill(s3m::CHANNEL_OFF);
  module.channel_settings[0] = s3m::CHANNEL_LEFT;
  module.samples.push_back(sine_sample(bytes_per_cycle, 100));
  module.patterns.resize(1);
  module.patterns[0].rows[0][0].note = note;
  module.patterns[0].rows[0][0].instrument = 1;
  module.orders = {0, s3m::ORDER_END};
  return module;
}

}  // namespace output_test
