// A machine for the 3D engine's tests: the scene's code reaches memory and devices through the
// bound PC, so every test gets a fresh one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "machine/machine.h"
#include "machine/pc.h"
#include "show/program/memory_map.h"
#include "show/scenes/3d/mesh.h"

namespace show::testing {

// Bit 0 right Shift, bit 1 left Shift, bit 2 Ctrl: the keys the 3D scene tilts the object by.
constexpr machine::FarPtr BIOS_SHIFT_FLAGS{0x0040, 0x0017};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() { machine::bind_pc(&machine_.pc); }
  ~EngineTest() override { machine::bind_pc(nullptr); }

  uint8_t pixel(int x, int y) { return work_buffer()[y * 320 + x]; }
  void clear_frame(uint8_t value = 0) {
    uint8_t* frame = work_buffer();
    for (int i = 0; i < 64000; ++i) frame[i] = value;
  }

  machine::Machine machine_;
};

// FNV-1a over a byte range: a short fingerprint of a frame for golden comparisons.
inline uint64_t fnv1a(const uint8_t* bytes, size_t count, uint64_t hash = 0xcbf29ce484222325ull) {
  for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
  return hash;
}

// Writes the work buffer through the palette now in the DAC as a PNG, when the environment
// variable KORVADIN_3D_PNG_DIR names a directory; for looking at what the tests draw.
void save_frame_png(machine::Machine& machine, const std::string& name);

}  // namespace show::testing
