// The GF1 model driven through its ports as a program drives it: DRAM by the byte, the output
// rate set by the number of active voices, voices that loop or stop at their end, the pitch of
// the frequency control, the exponential volume scale and its ramps, pan, and timer interrupts
// that wait for their acknowledgement.
#include "machine/gf1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "machine/pic.h"
#include "support/test_pc.h"
#include "support/tone_analysis.h"

namespace {

using machine::MICROSECOND;
using machine::MILLISECOND;
using testing_support::TestPc;

constexpr uint16_t BASE = 0x240;
constexpr uint8_t IRQ_LINE = 11;
constexpr uint8_t IRQ_VECTOR = 0x73;

struct Gus {
  TestPc t;

  machine::Pc& pc() { return t.machine.pc; }
  machine::Gf1& card() { return *t.machine.gf1; }
  void wait(machine::Time duration) { t.machine.run_for(duration); }

  void out(uint16_t offset, uint8_t value) { pc().out8(uint16_t(BASE + offset), value); }
  uint8_t in(uint16_t offset) { return pc().in8(uint16_t(BASE + offset)); }
  void voice(uint8_t v) { out(0x102, v); }
  void write8(uint8_t reg, uint8_t value) {
    out(0x103, reg);
    out(0x105, value);
  }
  void write16(uint8_t reg, uint16_t value) {
    out(0x103, reg);
    pc().out16(BASE + 0x104, value);
  }
  uint8_t read8(uint8_t reg) {
    out(0x103, reg);
    return in(0x105);
  }
  uint16_t read16(uint8_t reg) {
    out(0x103, reg);
    return pc().in16(BASE + 0x104);
  }
  void poke(uint32_t address, uint8_t value) {
    write16(0x43, uint16_t(address));
    write8(0x44, uint8_t(address >> 16));
    out(0x107, value);
  }
  uint8_t peek(uint32_t address) {
    write16(0x43, uint16_t(address));
    write8(0x44, uint8_t(address >> 16));
    return in(0x107);
  }
  // An address register pair: A bits 19-7 in the high word, bits 6-0 in bits 15-9 of the low.
  void address(uint8_t high_reg, uint32_t a) {
    write16(high_reg, uint16_t((a >> 7) & 0x1FFF));
    write16(uint8_t(high_reg + 1), uint16_t((a & 0x7F) << 9));
  }
  uint32_t position() { return (uint32_t(read16(0x8A) & 0x1FFF) << 7) | (read16(0x8B) >> 9); }

  // Out of reset with the DAC and interrupts on, `voices` active, line out on.
  void run(int voices = 16) {
    write8(0x4C, 0x00);
    write8(0x4C, 0x07);
    write8(0x0E, uint8_t((voices - 1) | 0xC0));
    out(0x000, 0x01);
  }
  // One cycle of a sine, `bytes` long, as signed bytes at `at`.
  void sine(uint32_t at, int bytes, double amplitude = 127) {
    for (int i = 0; i < bytes; ++i)
      poke(at + uint32_t(i), uint8_t(int8_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * i / bytes)))));
  }
  void play(uint8_t v, uint32_t start, uint32_t end, uint8_t mode, uint16_t frequency, uint16_t volume,
            uint8_t pan = 7) {
    voice(v);
    write16(0x01, frequency);
    address(0x02, start);
    address(0x04, end);
    address(0x0A, start);
    write16(0x09, volume);
    write8(0x0C, pan);
    write8(0x0D, 0x03);
    write8(0x00, mode);
  }
};

TEST(Gf1, DramIsWrittenAndReadByTheByteAcrossBanks) {
  Gus gus;
  const uint32_t addresses[] = {0x00000, 0x0FFFF, 0x10000, 0x7ABCD, 0xFFFFF};
  for (uint32_t a : addresses) gus.poke(a, uint8_t(a * 7 + 1));
  for (uint32_t a : addresses) {
    EXPECT_EQ(gus.peek(a), uint8_t(a * 7 + 1)) << std::hex << a;
    EXPECT_EQ(gus.card().dram(a), uint8_t(a * 7 + 1)) << std::hex << a;
  }
  EXPECT_EQ(gus.card().dram(0x10001), 0) << "no increment after a byte";
}

TEST(Gf1, ActiveVoicesSetTheOutputRate) {
  struct Case {
    int voices;
    double rate_hz;
  };
  for (Case c : {Case{14, 44100}, Case{16, 38587.5}, Case{20, 30870}, Case{32, 19293.7}}) {
    Gus gus;
    gus.run(c.voices);
    EXPECT_EQ(gus.read8(0x8E), uint8_t((c.voices - 1) | 0xC0));
    EXPECT_NEAR(machine::Gf1::output_rate_hz(c.voices), c.rate_hz, 1.0);
    // A frequency control of 1,024 moves a voice one byte per output frame.
    gus.play(0, 0x100, 0xF0000, 0x00, 1024, 0x0000);
    gus.wait(100 * MILLISECOND);
    EXPECT_NEAR(double(gus.position() - 0x100), c.rate_hz * 0.1, 3) << c.voices << " voices";
  }
}

TEST(Gf1, LoopingVoicePlaysAtItsFrequencyControl) {
  Gus gus;
  gus.run(16);
  gus.sine(0, 64);
  // About 440 Hz from a 64-byte cycle: fc = 440 x 64 x 1,024 / 38,587.5 = 747, whose bit 0 the
  // card ignores.
  gus.play(0, 0, 64, 0x08, 747, 0xFFF0);
  gus.wait(1000 * MILLISECOND);
  testing_support::Sound sound = testing_support::take_sound(gus.t.machine).stretch(0.2, 0.9);
  double expected = 746 * machine::Gf1::output_rate_hz(16) / 1024 / 64;
  double heard = testing_support::dominant_frequency(sound.mono(), 100, 2000);
  EXPECT_NEAR(heard, expected, 0.2);
  // Full volume and centre pan: the sine's 127/128 at half the card's output, times cos 45 degrees.
  EXPECT_NEAR(testing_support::tone_amplitude(sound.left, heard), 0.5 * 127.0 / 128 * std::sqrt(0.5), 0.01);
  EXPECT_EQ(gus.read8(0x80) & 0x01, 0) << "a looping voice keeps running";
}

TEST(Gf1, VolumeIsExponentialAndPanSplitsThePower) {
  struct Case {
    uint16_t volume;
    uint8_t pan;
    double left, right;  // relative to full volume at full left
  };
  const Case cases[] = {
      {0xFFF0, 0, 1.0, 0.0},   {0xFFF0, 15, 0.0, 1.0}, {0xEFF0, 0, 0.5, 0.0},  // 256 steps down: half the amplitude
      {0xDFF0, 15, 0.0, 0.25}, {0x0000, 0, 0.0, 0.0},                          // the lowest step is silence
  };
  for (const Case& c : cases) {
    Gus gus;
    gus.run(16);
    gus.sine(0, 64);
    gus.play(0, 0, 64, 0x08, 747, c.volume, c.pan);
    gus.wait(400 * MILLISECOND);  // the mixer's resampler runs about 20 ms behind
    testing_support::Sound sound = testing_support::take_sound(gus.t.machine).stretch(0.1, 0.3);
    double f = c.volume ? testing_support::dominant_frequency(sound.mono(), 400, 480) : 440;
    double full = 0.5 * 127.0 / 128;
    EXPECT_NEAR(testing_support::tone_amplitude(sound.left, f), full * c.left, 0.01) << std::hex << c.volume;
    EXPECT_NEAR(testing_support::tone_amplitude(sound.right, f), full * c.right, 0.01) << std::hex << c.volume;
  }
}

TEST(Gf1, VoiceWithoutLoopStopsAtItsEndAndCanInterrupt) {
  Gus gus;
  int interrupts = 0;
  gus.pc().set_vector(IRQ_VECTOR, gus.pc().install_routine(0x0900, [&](machine::Registers&) { ++interrupts; }));
  gus.pc().out8(0x21, 0x00);
  gus.pc().out8(0xA1, 0x00);
  gus.run(16);
  gus.out(0x000, 0x09);
  gus.sine(0x1000, 64);
  gus.play(3, 0x1000, 0x1000 + 1000, 0x20, 1024, 0xF000);  // 1,000 bytes at one byte per frame
  gus.wait(20 * MILLISECOND);
  EXPECT_EQ(gus.read8(0x80) & 0x81, 0x00) << "still playing after 20 ms (772 frames)";
  gus.wait(10 * MILLISECOND);
  EXPECT_EQ(gus.read8(0x80) & 0x81, 0x81) << "stopped, with its wave interrupt pending";
  EXPECT_EQ(gus.position(), 0x1000u + 1000) << "held at the end address";
  EXPECT_EQ(gus.in(0x006) & 0x20, 0x20);
  EXPECT_EQ(interrupts, 1);
  EXPECT_EQ(gus.read8(0x8F), 0x40 | 3) << "voice 3, wave (bit 7 clear), not ramp";
  EXPECT_EQ(gus.read8(0x8F), 0xC0) << "reading took it";
  EXPECT_EQ(gus.in(0x006) & 0x20, 0x00);
}

TEST(Gf1, VolumeRampsAtItsRateAndStopsAtItsEnd) {
  struct Case {
    uint8_t rate;
    uint8_t control;  // 00h up, 40h down
    uint16_t from;
    uint8_t start, end;
    double after_ms;
    uint16_t expected;  // volume read back (89h)
  };
  // Rate 3Fh moves 63 steps per frame (25.9 us at 16 voices); FFh moves 63 steps per 512 frames.
  const Case cases[] = {
      {0x3F, 0x00, 0x4E20, 0x4E, 0xEF, 0.50, uint16_t((0x4E2 + 63 * 19) << 4)},
      {0x3F, 0x00, 0x4E20, 0x4E, 0xEF, 3.00, 0xEF00},
      {0x3F, 0x40, 0xEF40, 0x4E, 0xEF, 0.50, uint16_t((0xEF4 - 63 * 19) << 4)},
      {0x3F, 0x40, 0xEF40, 0x4E, 0xEF, 3.00, 0x4E00},
      {0xFF, 0x00, 0x8000, 0x80, 0xF0, 106.1, uint16_t((0x800 + 63 * 8) << 4)},
  };
  for (const Case& c : cases) {
    Gus gus;
    gus.run(16);
    gus.voice(5);
    gus.write16(0x09, c.from);
    gus.write8(0x06, c.rate);
    gus.write8(0x07, c.start);
    gus.write8(0x08, c.end);
    gus.write8(0x0D, c.control);
    gus.wait(machine::Time(c.after_ms * double(MILLISECOND)));
    uint16_t volume = gus.read16(0x89);
    EXPECT_NEAR(volume >> 4, c.expected >> 4, 64) << std::hex << int(c.rate) << " " << c.after_ms << " ms";
    bool finished = volume == c.expected && (c.expected == 0xEF00 || c.expected == 0x4E00);
    EXPECT_EQ(gus.read8(0x8D) & 0x01, finished ? 1 : 0) << "the ramp stops at its limit";
  }
}

TEST(Gf1, Timer1InterruptsEachPeriodOnceAcknowledged) {
  for (bool acknowledge : {true, false}) {
    Gus gus;
    std::vector<double> times;
    gus.pc().set_vector(IRQ_VECTOR, gus.pc().install_routine(0x0900, [&](machine::Registers&) {
      times.push_back(gus.t.seconds());
      EXPECT_EQ(gus.in(0x006) & 0x04, 0x04);
      if (acknowledge) {
        gus.write8(0x45, 0x00);
        gus.write8(0x45, 0x04);
      }
      gus.pc().out8(0xA0, 0x20);
      gus.pc().out8(0x20, 0x20);
    }));
    gus.pc().out8(0x21, 0x00);
    gus.pc().out8(0xA1, 0x00);
    gus.run(16);
    gus.out(0x000, 0x09);
    gus.write8(0x46, 0x05);  // (256 - 5) x 80 us = 20.08 ms
    gus.write8(0x45, 0x04);
    gus.out(0x008, 0x04);
    gus.out(0x009, 0x01);
    gus.wait(205 * MILLISECOND);
    if (!acknowledge) {
      EXPECT_EQ(times.size(), 1u) << "the line stays high until the interrupt is cleared";
      continue;
    }
    ASSERT_EQ(times.size(), 10u);
    EXPECT_NEAR((times.back() - times.front()) / 9, 0.02008, 0.00001);
    EXPECT_EQ(gus.in(0x008) & 0xE0, 0xC0) << "the timer's own expiry flag";
  }
}

TEST(Gf1, ResetStopsVoicesAndTimers) {
  Gus gus;
  int interrupts = 0;
  gus.pc().set_vector(IRQ_VECTOR, gus.pc().install_routine(0x0900, [&](machine::Registers&) { ++interrupts; }));
  gus.pc().out8(0xA1, 0x00);
  gus.run(16);
  gus.out(0x000, 0x09);
  gus.play(0, 0, 64, 0x08, 1024, 0xF000);
  gus.write8(0x46, 0x00);
  gus.write8(0x45, 0x04);
  gus.out(0x008, 0x04);
  gus.out(0x009, 0x01);
  gus.write8(0x4C, 0x00);
  gus.wait(50 * MILLISECOND);
  EXPECT_EQ(interrupts, 0);
  gus.voice(0);
  EXPECT_EQ(gus.read8(0x80) & 0x01, 0x01);
  EXPECT_EQ(gus.read8(0x8D) & 0x01, 0x01);
}

}  // namespace
