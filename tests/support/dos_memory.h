// The DOS memory steps a program takes before it loads anything, as the tests of the player and
// the song take them on a virtual PC bound as the program's machine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "machine/machine.h"

namespace testing_support {

// The program keeps a small block and gives the rest of memory to DOS to hand out.
inline void shrink_program_block(uint16_t psp_segment, uint16_t paragraphs) {
  machine::Registers r;
  r.ax = 0x4A00;
  r.es = psp_segment;
  r.bx = paragraphs;
  machine::pc().interrupt(0x21, r);
}

// A block of DOS memory; returns its segment, 0 when DOS has no block that large.
inline uint16_t allocate_block(uint16_t paragraphs) {
  machine::Registers r;
  r.ax = 0x4800;
  r.bx = paragraphs;
  machine::pc().interrupt(0x21, r);
  EXPECT_FALSE(r.carry) << "DOS has no block of " << paragraphs << " paragraphs";
  return r.carry ? 0 : r.ax;
}

inline uint16_t paragraphs_for(size_t bytes) { return uint16_t((bytes + 15) / 16); }

// Copies an image into a DOS block of its own; returns the segment, 0 when there is no room.
inline uint16_t place_in_block(const std::vector<uint8_t>& image) {
  uint16_t segment = allocate_block(paragraphs_for(image.size()));
  if (segment) machine::pc().copy_in(machine::FarPtr{segment, 0}, image.data(), image.size());
  return segment;
}

}  // namespace testing_support
