// The timer-driven outputs against the timer, speaker, printer-port and FM chip models: the
// speaker's pulse map, the FM chip's set-up and its waits, the sample timer's divisor and rate,
// the services that send ring bytes in order, and the stop that gives the timer back.
#include "machine/lpt_dac.h"
#include "machine/opl2.h"
#include "machine/pit.h"
#include "machine/system_control.h"
#include "output_fixture.h"
#include "show/player/outputs/sample_timer.h"
#include "show/player/player_state.h"

namespace output_test {
namespace {

class SampleTimerOutput : public OutputFixture {
 protected:
  machine::Pit& pit() { return *machine().pit; }
  bool start(uint8_t device_byte, uint8_t rate_index, const s3m::Module& module) {
    return init(device_byte, rate_index, 0, 0) && load(module) && call(sp::PlayerFunction::Start);
  }
};

s3m::Module silent_module() {
  s3m::Module module = single_note(s3m::note(4, 0));
  module.patterns[0].rows[0][0] = s3m::Cell{};
  return module;
}

TEST_F(SampleTimerOutput, SpeakerMapGivesPulseLengthsWithinOneSample) {
  ASSERT_TRUE(init(sp::DEVICE_SPEAKER, 0, 0, 0));
  ASSERT_EQ(sp::mix_rate, 10000);
  EXPECT_EQ(sp::device_byte_map[0], 1);
  EXPECT_EQ(sp::device_byte_map[1], 1);
  EXPECT_EQ(sp::device_byte_map[128], 127 * 4670 / 10000 + 1);
  EXPECT_EQ(sp::device_byte_map[255], 119);
  for (int j = 1; j < 256; ++j) EXPECT_GE(sp::device_byte_map[j], sp::device_byte_map[j - 1]);
}

TEST_F(SampleTimerOutput, SampleTimerRunsAtTheDivisorsRate) {
  struct Case {
    uint8_t device_byte, rate_index;
    uint16_t divisor;
  };
  for (Case c : {Case{sp::DEVICE_LPT_DAC, 6, 53}, Case{sp::DEVICE_SPEAKER, 0, 119}, Case{sp::DEVICE_OPL, 17, 27}}) {
    sp::reset_player();
    ASSERT_TRUE(start(c.device_byte, c.rate_index, silent_module()));
    EXPECT_EQ(pit().mode(0), 2) << int(c.device_byte);
    EXPECT_EQ(pit().reload(0), c.divisor) << int(c.device_byte);
    uint16_t before = sp::soft_play_position;
    machine::Time start_time = machine().clock.now();
    machine().run_for(100 * machine::MILLISECOND);  // and the services' own time on top
    double expected = machine::to_seconds(machine().clock.now() - start_time) * 1193182.0 / c.divisor;
    EXPECT_NEAR(double(uint16_t(sp::soft_play_position - before) & 0x0FFF), std::fmod(expected, 4096), 2)
        << int(c.device_byte);
    call(sp::PlayerFunction::Stop);
  }
}

// A program's own timer service beside the per-sample one: called at the rate its divisor asks
// for, with interrupts enabled so that the samples go on while it works, and never inside
// itself. The Sound Blasters leave the timer to the program.
int shared_calls = 0;
int deepest_call = 0;
int calls_in_progress = 0;
uint64_t work_cycles = 0;
void shared_service(machine::Registers&) {
  ++shared_calls;
  deepest_call = std::max(deepest_call, ++calls_in_progress);
  machine::pc().cpu_cycles(work_cycles);
  machine::pc().out8(0x20, 0x20);
  --calls_in_progress;
}

TEST_F(SampleTimerOutput, AProgramsTimerServiceRidesOnThePerSampleService) {
  const uint16_t divisor_70hz = 17019;
  machine::FarPtr service = machine().pc.install_routine(0x2000, shared_service);
  ASSERT_TRUE(init(sp::DEVICE_SBPRO, 6, SB_PORT, SB_IRQ) && load(silent_module()) && call(sp::PlayerFunction::Start));
  EXPECT_FALSE(sp::PlayerShareTimer(service, divisor_70hz));
  call(sp::PlayerFunction::Stop);

  sp::reset_player();
  ASSERT_TRUE(init(sp::DEVICE_LPT_DAC, 6, 0, 0));
  EXPECT_FALSE(sp::PlayerShareTimer(service, divisor_70hz));  // not started: the timer is free
  ASSERT_TRUE(load(silent_module()) && call(sp::PlayerFunction::Start));
  ASSERT_TRUE(sp::PlayerShareTimer(service, divisor_70hz));
  struct Case {
    uint64_t work_cycles;
    double period_seconds;  // between two calls
  };
  // Light work, and work that fills most of a period (10 ms of 14.3): the divisor's rate either
  // way, and the samples go on under the work.
  for (Case c : {Case{1000, divisor_70hz / 1193182.0}, Case{machine::DEFAULT_CPU_HZ / 100, divisor_70hz / 1193182.0}}) {
    work_cycles = c.work_cycles;
    shared_calls = deepest_call = 0;
    uint32_t samples = 0;
    uint16_t position = sp::soft_play_position;
    machine::Time start_time = machine().clock.now();
    for (int i = 0; i < 200; ++i) {
      machine().run_for(10 * machine::MILLISECOND);
      samples += uint16_t(sp::soft_play_position - position) & 0x0FFF;
      position = sp::soft_play_position;
    }
    double seconds = machine::to_seconds(machine().clock.now() - start_time);
    EXPECT_NEAR(shared_calls, seconds / c.period_seconds, 2) << c.work_cycles;
    EXPECT_EQ(deepest_call, 1) << c.work_cycles;
    EXPECT_NEAR(double(samples), seconds * 1193182.0 / 53, 3) << c.work_cycles;
  }
  // Taken back, and a stop forgets it.
  ASSERT_TRUE(sp::PlayerShareTimer(machine::FarPtr{}, 0));
  int before = shared_calls;
  machine().run_for(machine::from_seconds(1));
  EXPECT_EQ(shared_calls, before);
  call(sp::PlayerFunction::Stop);
  EXPECT_FALSE(sp::PlayerShareTimer(service, divisor_70hz));
}

TEST_F(SampleTimerOutput, SpeakerSetupOpensTheGateForOneShotPulses) {
  ASSERT_TRUE(start(sp::DEVICE_SPEAKER, 6, silent_module()));
  EXPECT_TRUE(machine().system_control->speaker_enabled());
  EXPECT_TRUE(machine().system_control->gate2());
  EXPECT_EQ(pit().mode(2), 0);
  machine().run_for(10 * machine::MILLISECOND);
  EXPECT_EQ(pit().reload(2), sp::device_byte_map[0x80]) << "silence: a pulse of half a sample";
}

TEST_F(SampleTimerOutput, ServicesSendRingBytesInOrderAndWrap) {
  struct Case {
    uint8_t device_byte;
    sp::InterruptService service;
  };
  for (Case c : {Case{sp::DEVICE_LPT_DAC, sp::lpt_dac_isr}, Case{sp::DEVICE_SPEAKER, sp::speaker_isr},
                 Case{sp::DEVICE_OPL, sp::opl_dac_isr}}) {
    sp::reset_player();
    ASSERT_TRUE(init(c.device_byte, 6, 0, 0));
    if (c.device_byte == sp::DEVICE_SPEAKER) sp::speaker_setup();
    uint8_t* ring = sp::mix_buffers.output_ring;
    ring[4094] = 0x21;
    ring[4095] = 0x22;
    ring[0] = 0x23;
    sp::soft_play_position = 4094;
    std::vector<uint8_t> sent;
    for (int i = 0; i < 3; ++i) {
      machine::Registers r;
      c.service(r);
      if (c.device_byte == sp::DEVICE_LPT_DAC) sent.push_back(machine().lpt_dac->data());
      if (c.device_byte == sp::DEVICE_SPEAKER) sent.push_back(uint8_t(pit().reload(2)));
      if (c.device_byte == sp::DEVICE_OPL) sent.push_back(machine().opl2->register_value(0x44));
    }
    EXPECT_EQ(sent, (std::vector<uint8_t>{0x21, 0x22, 0x23})) << int(c.device_byte);
    EXPECT_EQ(sp::soft_play_position, 1);
  }
}

TEST_F(SampleTimerOutput, SilenceReachesEachDeviceAsItsOwnZero) {
  ASSERT_TRUE(start(sp::DEVICE_LPT_DAC, 6, silent_module()));
  play(0.05);
  EXPECT_EQ(machine().lpt_dac->data(), 0x80);
  call(sp::PlayerFunction::Stop);
  sp::reset_player();
  ASSERT_TRUE(start(sp::DEVICE_OPL, 6, silent_module()));
  play(0.05);
  EXPECT_EQ(machine().opl2->register_value(0x44), 0x10) << "total level 10h";
}

TEST_F(SampleTimerOutput, FmSetupFreezesTwoChannelsNearTheirPeakAndGivesTheTimerBack) {
  machine::Time before = machine().clock.now();
  ASSERT_TRUE(init(sp::DEVICE_OPL, 6, 0, 0));
  double milliseconds = machine::to_seconds(machine().clock.now() - before) * 1000;
  // The two waits (17,751 and 34,130 timer clocks) and about 120 register writes of 33 us.
  EXPECT_GT(milliseconds, (17751 + 34130) / 1193.182);
  EXPECT_LT(milliseconds, (17751 + 34130) / 1193.182 + 10);
  machine::Opl2& chip = *machine().opl2;
  EXPECT_EQ(chip.register_value(0xA0), 0x00);
  EXPECT_EQ(chip.register_value(0xB0), 0x3C);
  EXPECT_EQ(chip.register_value(0xA1), 0x00);
  EXPECT_EQ(chip.register_value(0xB1), 0x3C);
  EXPECT_EQ(pit().mode(0), 3);
  EXPECT_EQ(pit().reload(0), 0x10000u);
  // Channel 1's carrier is the converter: at total level 0 it gives nearly the full 1/8.
  pc().out8(0x388, 0x44);
  pc().out8(0x389, 0x00);
  machine().run_for(100 * machine::MICROSECOND);
  EXPECT_GT(chip.output(), 0.95 * 0.125);
}

TEST_F(SampleTimerOutput, StopGivesTheTimerAndTheSpeakerBack) {
  machine::FarPtr timer_vector = pc().get_vector(0x08);
  pc().out8(0x61, 0x04);
  ASSERT_TRUE(start(sp::DEVICE_SPEAKER, 6, single_note(s3m::note(4, 0))));
  EXPECT_NE(pc().get_vector(0x08), timer_vector);
  play(0.1);
  call(sp::PlayerFunction::Stop);
  EXPECT_EQ(pc().get_vector(0x08), timer_vector);
  EXPECT_EQ(pit().mode(0), 3);
  EXPECT_EQ(pit().reload(0), 0x10000u);
  EXPECT_EQ(pc().in8(0x61) & 0x07, 0x04) << "gate and speaker data off, the other bits kept";
  uint16_t position = sp::soft_play_position;
  machine().run_for(50 * machine::MILLISECOND);
  EXPECT_EQ(sp::soft_play_position, position);
}

}  // namespace
}  // namespace output_test
