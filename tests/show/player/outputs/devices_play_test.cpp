// A single note played through every output of the player reaches the listener at the note's
// pitch: the card's own voices, the Sound Blaster Pro, the printer-port converter, the PC speaker
// and the FM chip used as a converter. Each output has its own small pitch error (the card's
// frequency constant, the sample timer's whole divisor), far below half a semitone.
#include "output_fixture.h"

namespace output_test {
namespace {

struct Device {
  const char* name;
  uint8_t device_byte;
  uint8_t rate_index;
  uint16_t port;
  uint8_t irq;
  double pitch_factor;  // the output's own pitch error
  double min_amplitude;
};

// C-4 of a 32-byte sine cycle at a C2Spd of 8,363 Hz.
constexpr double NOTE_HZ = 8363.0 / 32;

const Device DEVICES[] = {
    // 376,764 / 1,712 = 220, and 220 x 38,587.5 / 1,024 = 8,290 bytes per second.
    {"gus", sp::DEVICE_GUS, 0, GUS_PORT, GUS_IRQ, 220 * 38587.5 / 1024 / 8363, 0.05},
    {"sbpro", 0xC2, 17, SB_PORT, SB_IRQ, 1.0, 0.05},
    // 22,222 Hz is played with divisor 53: 1,193,182 / 53 = 22,513 Hz.
    {"lpt", sp::DEVICE_LPT_DAC, 6, 0, 0, 1193182.0 / 53 / 22222, 0.05},
    {"speaker", sp::DEVICE_SPEAKER, 6, 0, 0, 1193182.0 / 53 / 22222, 0.01},
    {"opl", sp::DEVICE_OPL, 6, 0, 0, 1193182.0 / 53 / 22222, 0.005},
};

class DevicesPlay : public OutputFixture, public ::testing::WithParamInterface<Device> {};

TEST_P(DevicesPlay, SingleNoteAtItsPitch) {
  const Device& device = GetParam();
  ASSERT_TRUE(init(device.device_byte, device.rate_index, device.port, device.irq));
  ASSERT_TRUE(load(single_note(s3m::note(4, 0))));
  testing_support::take_sound(machine());  // what the set-up made is not part of the note
  ASSERT_TRUE(call(sp::PlayerFunction::Start));
  play(1.5);
  call(sp::PlayerFunction::Stop);
  testing_support::Sound sound = testing_support::take_sound(machine()).stretch(0.4, 1.4);
  std::vector<double> mono = sound.mono();
  double expected = NOTE_HZ * device.pitch_factor;
  double heard = testing_support::dominant_frequency(mono, 50, 2000);
  EXPECT_NEAR(heard, expected, 0.5) << device.name;
  EXPECT_NEAR(heard / NOTE_HZ, 1.0, 0.015) << device.name << ": within a quarter of a semitone";
  EXPECT_GT(testing_support::tone_amplitude(mono, heard), device.min_amplitude) << device.name;
  // Nothing else of weight: the note's own overtones and the outputs' noise stay well below it.
  double tone = testing_support::tone_amplitude(mono, heard);
  for (double other : {NOTE_HZ * 0.5, NOTE_HZ * 1.5, NOTE_HZ * 2, NOTE_HZ * 3})
    EXPECT_LT(testing_support::tone_amplitude(mono, other * device.pitch_factor), tone / 10)
        << device.name << " " << other;
}

INSTANTIATE_TEST_SUITE_P(EveryOutput, DevicesPlay, ::testing::ValuesIn(DEVICES),
                         [](const ::testing::TestParamInfo<Device>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace output_test
