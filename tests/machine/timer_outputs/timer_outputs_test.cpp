// The three simple sound devices as programs drive them: the printer-port converter holds each
// byte until the next one, the PC speaker follows counter 2 (tones in mode 3, pulse widths in
// mode 0) through a cone that smooths the pulses into levels, and the FM chip answers its timer
// detection and, with its phase frozen at the top of the sine, turns total levels into a
// logarithmic converter.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "machine/lpt_dac.h"
#include "machine/opl2.h"
#include "support/test_pc.h"
#include "support/tone_analysis.h"

namespace {

using machine::MICROSECOND;
using machine::MILLISECOND;
using testing_support::TestPc;

constexpr uint16_t CODE = 0x0900;

// Installs a service on IRQ 0 that calls `each` and ends the interrupt, and runs counter 0 in
// mode 2 with `divisor`.
void every_timer_tick(TestPc& t, uint16_t divisor, std::function<void()> each) {
  machine::Pc& pc = t.machine.pc;
  pc.set_vector(0x08, pc.install_routine(CODE, [each](machine::Registers&) {
    each();
    machine::pc().out8(0x20, 0x20);
  }));
  pc.out8(0x21, 0x00);
  pc.out8(0x43, 0x34);
  pc.out8(0x40, uint8_t(divisor));
  pc.out8(0x40, uint8_t(divisor >> 8));
}

TEST(LptDac, EachByteIsHeldUntilTheNextAndTheLevelFollowsIt) {
  TestPc t;
  machine::Pc& pc = t.machine.pc;
  bool high = false;
  for (int i = 0; i < 2000; ++i) {  // 1 kHz square wave between 40h and C0h, for one second
    pc.out8(0x378, high ? 0xC0 : 0x40);
    high = !high;
    t.machine.run_for(500 * MICROSECOND - machine::PORT_ACCESS_COST);
  }
  EXPECT_EQ(pc.in8(0x378), 0xC0) << "the last byte written";
  testing_support::Sound sound = testing_support::take_sound(t.machine).stretch(0.2, 0.9);
  std::vector<double> left = sound.left;
  EXPECT_NEAR(testing_support::dominant_frequency(left, 100, 5000), 1000, 0.5);
  // A square of +-0.5 at half scale: its fundamental is 4 / pi x 0.25.
  EXPECT_NEAR(testing_support::tone_amplitude(left, 1000), 4 / std::numbers::pi * 0.25, 0.01);
  EXPECT_EQ(sound.left, sound.right);
}

TEST(LptDac, AHeldLevelFadesLikeACoupledOutput) {
  TestPc t;
  t.machine.pc.out8(0x378, 0xFF);
  t.machine.run_for(1000 * MILLISECOND);
  testing_support::Sound sound = testing_support::take_sound(t.machine);
  EXPECT_GT(testing_support::peak(sound.stretch(0, 0.01).left), 0.4) << "the step is heard";
  EXPECT_LT(testing_support::peak(sound.stretch(0.8, 1.0).left), 0.001) << "and dies away";
}

TEST(PcSpeaker, Counter2SquareWaveIsATone) {
  TestPc t;
  machine::Pc& pc = t.machine.pc;
  pc.out8(0x43, 0xB6);
  pc.out8(0x42, uint8_t(2712));
  pc.out8(0x42, uint8_t(2712 >> 8));
  pc.out8(0x61, uint8_t(pc.in8(0x61) | 0x03));
  t.machine.run_for(1000 * MILLISECOND);
  std::vector<double> on = testing_support::take_sound(t.machine).stretch(0.2, 0.9).left;
  EXPECT_NEAR(testing_support::dominant_frequency(on, 100, 3000), 1193182.0 / 2712, 0.3);
  EXPECT_GT(testing_support::tone_amplitude(on, 1193182.0 / 2712), 0.3);

  pc.out8(0x61, uint8_t(pc.in8(0x61) & ~0x02));  // speaker data off: the cone rests
  t.machine.run_for(1000 * MILLISECOND);
  EXPECT_LT(testing_support::peak(testing_support::take_sound(t.machine).stretch(0.5, 1.0).left), 0.001);
}

// Pulse-width playback: counter 0 interrupts 18,643 times a second and each service restarts
// counter 2's one-shot with a count that follows a 500 Hz sine.
double pulse_width_tone(double depth_clocks, double* carrier = nullptr) {
  TestPc t;
  machine::Pc& pc = t.machine.pc;
  pc.out8(0x61, uint8_t(pc.in8(0x61) | 0x03));
  pc.out8(0x43, 0x90);
  pc.out8(0x42, 0x01);
  constexpr uint16_t PERIOD_CLOCKS = 64;
  uint32_t sample = 0;
  every_timer_tick(t, PERIOD_CLOCKS, [&] {
    double phase = 2 * std::numbers::pi * 500.0 * sample++ * PERIOD_CLOCKS / 1193182.0;
    machine::pc().out8(0x42, uint8_t(std::lround(32 + depth_clocks * std::sin(phase))));
  });
  t.machine.run_for(1000 * MILLISECOND);
  std::vector<double> sound = testing_support::take_sound(t.machine).stretch(0.2, 0.9).left;
  EXPECT_NEAR(testing_support::dominant_frequency(sound, 100, 5000), 500, 0.5);
  if (carrier) *carrier = testing_support::tone_amplitude(sound, 1193182.0 / PERIOD_CLOCKS);
  return testing_support::tone_amplitude(sound, 500);
}

TEST(PcSpeaker, PulseWidthsBecomeLevels) {
  double carrier = 0;
  double deep = pulse_width_tone(24, &carrier);
  double shallow = pulse_width_tone(12);
  // Each clock of pulse width is 1/64 of the swing between the two levels (2 full scale).
  EXPECT_NEAR(deep, 0.5 * 2 * 24 / 64, 0.03);
  EXPECT_NEAR(deep / shallow, 2.0, 0.1);
  EXPECT_LT(carrier, deep / 20) << "the cone smooths the pulses";
}

struct Fm {
  TestPc t;
  machine::Pc& pc() { return t.machine.pc; }
  machine::Opl2& chip() { return *t.machine.opl2; }
  void write(uint8_t index, uint8_t value) {
    pc().out8(0x388, index);
    pc().out8(0x389, value);
  }
};

TEST(Opl2, TimerOneExpiresForTheDetection) {
  Fm fm;
  fm.write(0x04, 0x60);
  fm.write(0x04, 0x80);
  EXPECT_EQ(fm.pc().in8(0x388) & 0xE0, 0x00);
  fm.write(0x02, 0xFF);
  fm.write(0x04, 0x21);
  fm.t.machine.run_for(78 * MICROSECOND);  // the status read itself takes one more
  EXPECT_EQ(fm.pc().in8(0x388) & 0xE0, 0x00) << "not before 80 microseconds";
  fm.t.machine.run_for(1 * MICROSECOND);
  EXPECT_EQ(fm.pc().in8(0x388) & 0xE0, 0xC0);
  fm.write(0x04, 0x60);
  fm.write(0x04, 0x80);
  EXPECT_EQ(fm.pc().in8(0x388) & 0xE0, 0x00);
}

TEST(Opl2, KeyedChannelSoundsItsFrequency) {
  Fm fm;
  fm.write(0x20, 0x21);  // modulator: multiplier 1, sustained
  fm.write(0x23, 0x21);  // carrier
  fm.write(0x40, 0x3F);  // modulator silent: a plain sine
  fm.write(0x43, 0x00);
  fm.write(0x63, 0xF0);
  fm.write(0x83, 0x00);
  fm.write(0xA0, uint8_t(580));
  fm.write(0xB0, uint8_t(0x20 | (4 << 2) | (580 >> 8)));  // block 4, keyed on
  fm.t.machine.run_for(1000 * MILLISECOND);
  std::vector<double> sound = testing_support::take_sound(fm.t.machine).stretch(0.2, 0.9).left;
  double expected = 580 * 49715.9 / (1 << 16);
  EXPECT_NEAR(testing_support::dominant_frequency(sound, 100, 3000), expected, 0.3);
  EXPECT_NEAR(testing_support::tone_amplitude(sound, expected), 0.125, 0.01) << "one operator peaks at 1/8";
}

TEST(Opl2, FrozenPhaseTurnsTotalLevelIntoALogarithmicConverter) {
  Fm fm;
  for (uint8_t r = 0x20; r <= 0x35; ++r) fm.write(r, 0x20);
  for (uint8_t r = 0x40; r <= 0x55; ++r) fm.write(r, 0x3F);
  for (uint8_t r = 0x60; r <= 0x75; ++r) fm.write(r, 0xF0);
  for (uint8_t r = 0x80; r <= 0x95; ++r) fm.write(r, 0xFF);
  fm.write(0xA1, 0xC5);
  fm.write(0xB1, 0x34);  // block 5, F-number C5h: one cycle in 6.69 ms
  fm.t.machine.run_for(28600 * MICROSECOND);
  fm.write(0xA1, 0x00);  // the phase stops about a quarter into its cycle
  fm.write(0xB1, 0x3C);
  struct Case {
    uint8_t total_level;
    double level;
  };
  const double peak = 0.125;
  for (Case c : {Case{0x00, peak}, Case{0x08, peak / 2}, Case{0x10, peak / 4}, Case{0x3F, peak * 0.00434}}) {
    fm.write(0x44, c.total_level);
    fm.t.machine.run_for(100 * MICROSECOND);
    EXPECT_NEAR(fm.chip().output(), c.level, c.level * 0.03) << int(c.total_level);
  }
}

}  // namespace
