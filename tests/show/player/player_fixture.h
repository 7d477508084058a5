// A fresh virtual PC with a fresh player, and the few steps every player test takes: shrink the
// program's memory so DOS can hand out blocks, put a module image into DOS memory, and call the
// player's functions with their registers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "machine/pc.h"
#include "s3m_writer.h"
#include "show/player/api.h"
#include "show/player/mixer.h"
#include "show/player/render.h"
#include "show/player/sequencer.h"
#include "show/player/settings.h"
#include "show/player/song.h"
#include "support/dos_memory.h"
#include "support/test_pc.h"

namespace player_test {

namespace sp = show::player;

constexpr uint16_t PSP_SEGMENT = 0x0800;
constexpr uint16_t PROGRAM_PARAGRAPHS = 0x0100;

class PlayerFixture : public ::testing::Test {
 protected:
  testing_support::TestPc test_pc;  // constructed first: everything below runs on it

  PlayerFixture() {
    sp::reset_player();
    shrink_program();
  }

  // The program keeps a small block and gives the rest of memory to DOS to hand out.
  static void shrink_program() { testing_support::shrink_program_block(PSP_SEGMENT, PROGRAM_PARAGRAPHS); }
  ~PlayerFixture() override { sp::reset_player(); }

  static machine::Pc& pc() { return machine::pc(); }

  static uint16_t allocate(uint16_t paragraphs) { return testing_support::allocate_block(paragraphs); }

  // Copies an image into a DOS block of its own; returns the segment.
  uint16_t place_image(const std::vector<uint8_t>& image) {
    image_paragraphs = testing_support::paragraphs_for(image.size());
    return testing_support::place_in_block(image);
  }

  static bool call(sp::PlayerFunction function, machine::Registers r = {}) {
    r.set_al(uint8_t(function));
    r.carry = false;
    sp::player_call(r);
    return !r.carry;
  }

  static bool init(uint8_t device_byte, uint8_t rate_index, uint16_t port = 0x220, uint8_t irq = 7) {
    machine::Registers r;
    r.set_ah(device_byte);
    r.bx = uint16_t((irq << 8) | rate_index);
    r.dx = port;
    return call(sp::PlayerFunction::Init, r);
  }

  // PlayerLoad on an image placed in DOS memory, with its length in CX.
  bool load(const std::vector<uint8_t>& image) {
    machine::Registers r;
    r.dx = place_image(image);
    r.cx = image_paragraphs;
    image_segment = r.dx;
    return call(sp::PlayerFunction::Load, r);
  }
  bool load(const s3m::Module& module) { return load(s3m::write(module)); }

  uint16_t image_segment = 0;
  uint16_t image_paragraphs = 0;
};

// Module building blocks.
inline s3m::Sample ramp_sample(size_t bytes, bool loop = false, uint8_t volume = 64) {
  s3m::Sample sample;
  sample.data.resize(bytes);
  for (size_t i = 0; i < bytes; ++i) sample.data[i] = uint8_t(i);
  sample.loop = loop;
  sample.loop_start = 0;
  sample.loop_end = loop ? uint32_t(bytes) : 0;
  sample.volume = volume;
  return sample;
}

// One pattern, one looping instrument, channels 0 (left) and 1 (right) enabled.
inline s3m::Module small_module() {
  s3m::Module module;
  module.channel_settings.fill(s3m::CHANNEL_OFF);
  module.channel_settings[0] = s3m::CHANNEL_LEFT;
  module.channel_settings[1] = s3m::CHANNEL_RIGHT;
  module.samples.push_back(ramp_sample(2000, true));
  module.patterns.resize(1);
  module.orders = {0, s3m::ORDER_END};
  return module;
}

inline s3m::Cell note_cell(uint8_t note, uint8_t instrument = 1, uint8_t command = 0, uint8_t info = 0) {
  s3m::Cell cell;
  cell.note = note;
  cell.instrument = instrument;
  cell.command = command;
  cell.info = info;
  return cell;
}

inline s3m::Cell command_cell(char letter, uint8_t info) {
  s3m::Cell cell;
  cell.command = s3m::command(letter);
  cell.info = info;
  return cell;
}

}  // namespace player_test
