// The VGA's 16-colour planar mode (0Dh): CPU writes through the map mask and the write-mode-0
// pipeline, and the picture scanned out through the attribute palette and CRTC 09h.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "machine/machine.h"
#include "machine/vga.h"

namespace machine {
namespace {

constexpr uint16_t SEQUENCER = 0x3C4;
constexpr uint16_t GRAPHICS = 0x3CE;
constexpr uint16_t CRTC = 0x3D4;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;
constexpr uint8_t MAP_MASK = 0x02;
constexpr uint8_t READ_MAP = 0x04;

class VgaPlanarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bind_pc(&m_.pc);
    m_.vga->set_mode(0x0D);
  }
  void TearDown() override { bind_pc(nullptr); }

  void set_register(uint16_t index_port, uint8_t index, uint8_t value) {
    m_.pc.out16(index_port, uint16_t(index | (value << 8)));
  }
  uint8_t plane_byte(int plane, uint16_t offset) {
    set_register(GRAPHICS, READ_MAP, uint8_t(plane));
    return m_.pc.read8({0xA000, offset});
  }
  std::array<uint8_t, 3> pixel(const Frame& frame, int x, int y) {
    const uint8_t* p = &frame.rgb[(size_t(y) * size_t(frame.width) + size_t(x)) * 3];
    return {p[0], p[1], p[2]};
  }

  Machine m_;
};

TEST_F(VgaPlanarTest, BiosDefaultsOfTheMode) {
  EXPECT_EQ(m_.vga->mode(), Vga::Mode::Planar16);
  EXPECT_EQ(m_.vga->sequencer(MAP_MASK), 0x0F);
  EXPECT_EQ(m_.vga->crtc(0x09), 0xC0);  // scan doubling: 200 rows on 400 lines
  EXPECT_EQ(m_.vga->crtc(0x13), 0x14);  // 40 bytes per row
}

TEST_F(VgaPlanarTest, MapMaskChoosesThePlanesAWriteReaches) {
  struct Case {
    uint8_t mask;
    std::array<uint8_t, 4> planes;
  };
  uint16_t offset = 100;
  for (Case c : {Case{0x0F, {0x5A, 0x5A, 0x5A, 0x5A}}, Case{0x01, {0x11, 0x5A, 0x5A, 0x5A}},
                 Case{0x0A, {0x11, 0x22, 0x5A, 0x22}}, Case{0x00, {0x11, 0x22, 0x5A, 0x22}}}) {
    set_register(SEQUENCER, MAP_MASK, c.mask);
    uint8_t value = c.mask == 0x0F ? 0x5A : c.mask == 0x01 ? 0x11 : 0x22;
    m_.pc.write8({0xA000, offset}, value);
    for (int plane = 0; plane < 4; ++plane)
      EXPECT_EQ(plane_byte(plane, offset), c.planes[size_t(plane)]) << "mask " << int(c.mask) << " plane " << plane;
  }
}

TEST_F(VgaPlanarTest, WriteModeZeroPipelineUsesLatchesBitMaskSetResetAndFunction) {
  m_.pc.write8({0xA000, 0}, 0xF0);     // all planes F0h
  plane_byte(0, 0);                    // a read loads the four latches
  set_register(GRAPHICS, 0x08, 0x0F);  // bit mask: low nibble from the CPU, high from the latch
  m_.pc.write8({0xA000, 0}, 0x05);
  EXPECT_EQ(plane_byte(2, 0), 0xF5);

  set_register(GRAPHICS, 0x08, 0xFF);
  set_register(GRAPHICS, 0x01, 0x01);  // set/reset enabled for plane 0 ...
  set_register(GRAPHICS, 0x00, 0x01);  // ... with its bit set
  m_.pc.write8({0xA000, 1}, 0x00);
  EXPECT_EQ(plane_byte(0, 1), 0xFF);
  EXPECT_EQ(plane_byte(1, 1), 0x00);

  set_register(GRAPHICS, 0x01, 0x00);
  plane_byte(0, 0);                           // latches F5h
  set_register(GRAPHICS, 0x03, 0x18 | 0x04);  // XOR with the latch, rotate right by 4
  m_.pc.write8({0xA000, 2}, 0x0F);            // rotated F0h, XOR F5h = 05h
  EXPECT_EQ(plane_byte(3, 2), 0x05);
}

// A block copied to the screen lands as the same bytes written one by one would: in the chained
// mode, in the planar mode through the map mask, and with the write pipeline's registers set.
TEST_F(VgaPlanarTest, BlockCopiesWriteWhatByteWritesWould) {
  struct Setting {
    uint8_t mode, map_mask, rotate_function, bit_mask;
  };
  const Setting settings[] = {
      {0x13, 0x0F, 0, 0xFF}, {0x0D, 0x0F, 0, 0xFF}, {0x0D, 0x05, 0, 0xFF}, {0x0D, 0x0F, 0x1A, 0x3C}};
  std::vector<uint8_t> bytes(300);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 37 + 11);
  auto screen_after = [&](const Setting& setting, bool as_block) {
    Machine machine;
    bind_pc(&machine.pc);
    machine.vga->set_mode(setting.mode);
    machine.pc.fill({0xA000, 0}, 0x5A, 0x800);
    machine.pc.read8({0xA000, 0x10});  // the latches, for the pipeline's logical function
    machine.pc.out16(SEQUENCER, uint16_t(MAP_MASK | (setting.map_mask << 8)));
    machine.pc.out16(GRAPHICS, uint16_t(0x03 | (setting.rotate_function << 8)));
    machine.pc.out16(GRAPHICS, uint16_t(0x08 | (setting.bit_mask << 8)));
    if (as_block) {
      machine.pc.copy_in({0xA000, 0x40}, bytes.data(), bytes.size());
    } else {
      for (size_t i = 0; i < bytes.size(); ++i) machine.pc.write8({0xA000, uint16_t(0x40 + i)}, bytes[i]);
    }
    Frame frame = machine.vga->scan_out();
    bind_pc(&m_.pc);
    return frame.rgb;
  };
  for (const Setting& setting : settings)
    EXPECT_EQ(screen_after(setting, true), screen_after(setting, false))
        << int(setting.mode) << " " << int(setting.map_mask) << " " << int(setting.rotate_function);
}

TEST_F(VgaPlanarTest, ColoursGoThroughTheAttributePaletteToDacEntries) {
  // Colour c at column c of row 0, and a distinct grey in each DAC entry.
  for (int plane = 0; plane < 4; ++plane) {
    set_register(SEQUENCER, MAP_MASK, uint8_t(1 << plane));
    uint8_t bits[2] = {0, 0};
    for (int colour = 0; colour < 16; ++colour)
      if (colour & (1 << plane)) bits[colour / 8] |= uint8_t(0x80 >> (colour % 8));
    m_.pc.write8({0xA000, 0}, bits[0]);
    m_.pc.write8({0xA000, 1}, bits[1]);
  }
  m_.pc.out8(DAC_WRITE_INDEX, 0);
  for (int entry = 0; entry < 0x20; ++entry)
    for (int i = 0; i < 3; ++i) m_.pc.out8(DAC_DATA, uint8_t(entry + 1));
  Frame frame = m_.vga->scan_out();
  ASSERT_EQ(frame.width, 320);
  for (int colour = 0; colour < 16; ++colour) {
    int entry = colour < 8 ? colour : 0x10 + colour - 8;
    uint8_t v6 = uint8_t(entry + 1), v8 = uint8_t((v6 << 2) | (v6 >> 4));
    EXPECT_EQ(pixel(frame, colour, 0), (std::array<uint8_t, 3>{v8, v8, v8})) << colour;
  }
}

TEST_F(VgaPlanarTest, MaxScanLineZeroShows400RowsOf40Bytes) {
  set_register(SEQUENCER, MAP_MASK, 0x0F);
  m_.pc.write8({0xA000, 1 * 40}, 0x80);         // row 1, column 0: colour 15
  m_.pc.write8({0xA000, 399 * 40 + 39}, 0x01);  // row 399, column 319
  Frame doubled = m_.vga->scan_out();
  std::array<uint8_t, 3> black = pixel(doubled, 1, 0), white = pixel(doubled, 0, 2);
  EXPECT_NE(black, white);
  EXPECT_EQ(pixel(doubled, 0, 1), black);  // memory row 0 on lines 0 and 1
  EXPECT_EQ(pixel(doubled, 0, 3), white);  // memory row 1 on lines 2 and 3

  set_register(CRTC, 0x09, 0x00);
  Frame single = m_.vga->scan_out();
  ASSERT_EQ(single.height, 400);
  EXPECT_EQ(pixel(single, 0, 1), white);
  EXPECT_EQ(pixel(single, 0, 2), black);
  EXPECT_EQ(pixel(single, 319, 399), white);
}

}  // namespace
}  // namespace machine

namespace machine {
namespace {

// A front end leaves a screen alone while its picture version stands still, so every change of
// what scan_out() shows must move it: memory, DAC and register writes, a mode set, and in text
// mode the blink of the cursor; and retraces alone in a graphics mode must not.
TEST(VgaPictureVersion, MovesExactlyWhenThePictureCanChange) {
  Machine m;
  bind_pc(&m.pc);
  m.vga->set_mode(0x13);
  auto retraces = [&](int count) { m.run_for(Vga::retrace_start(m.vga->frames_scanned() + count) - m.clock.now()); };
  retraces(1);
  uint64_t still = m.vga->picture_version();
  retraces(40);
  EXPECT_EQ(m.vga->picture_version(), still) << "nothing written";

  Frame before = m.vga->scan_out();
  m.pc.write8({0xA000, 5}, 9);
  EXPECT_NE(m.vga->picture_version(), still) << "display memory";
  EXPECT_NE(m.vga->scan_out().rgb, before.rgb);

  uint64_t after_memory = m.vga->picture_version();
  m.pc.out8(0x3C8, 9);
  m.pc.out8(0x3C9, 63);
  EXPECT_NE(m.vga->picture_version(), after_memory) << "the DAC";

  m.vga->set_mode(0x03);
  retraces(1);
  uint64_t text = m.vga->picture_version();
  retraces(32);
  EXPECT_NE(m.vga->picture_version(), text) << "the cursor blinks";
  bind_pc(nullptr);
}

}  // namespace
}  // namespace machine
