// The player's Gravis UltraSound output against the card model: the reset, the sample upload and
// the records it leaves, frequencies from periods, volume ramps, the timer that drives the ticks,
// and the stop.
#include "machine/gf1.h"
#include "output_fixture.h"
#include "show/player/outputs/gus.h"
#include "show/player/player_state.h"
#include "show/player/sequencer.h"

namespace output_test {
namespace {

class GusOutput : public OutputFixture {
 protected:
  machine::Gf1& card() { return *machine().gf1; }
  void select(uint8_t voice) { pc().out8(GUS_PORT + 0x102, voice); }
  uint16_t read16(uint8_t reg) {
    pc().out8(GUS_PORT + 0x103, reg);
    return pc().in16(GUS_PORT + 0x104);
  }
  uint8_t read8(uint8_t reg) {
    pc().out8(GUS_PORT + 0x103, reg);
    return pc().in8(GUS_PORT + 0x105);
  }
  void write16(uint8_t reg, uint16_t value) {
    pc().out8(GUS_PORT + 0x103, reg);
    pc().out16(GUS_PORT + 0x104, value);
  }
  void write8(uint8_t reg, uint8_t value) {
    pc().out8(GUS_PORT + 0x103, reg);
    pc().out8(GUS_PORT + 0x105, value);
  }
  // DRAM address of an address register pair (voice registers, read at + 80h).
  uint32_t address(uint8_t high_reg) {
    return (uint32_t(read16(high_reg) & 0x1FFF) << 7) | (read16(uint8_t(high_reg + 1)) >> 9);
  }
};

TEST_F(GusOutput, ResetLeavesSixteenSilentStoppedVoices) {
  // A card left playing by someone else.
  select(3);
  write16(0x09, 0xF000);
  write8(0x00, 0x08);
  ASSERT_TRUE(init_gus());
  EXPECT_EQ(card().active_voices(), 16);
  EXPECT_EQ(read8(0x4C), 0x07);
  for (uint8_t voice = 0; voice < 32; ++voice) {
    select(voice);
    EXPECT_EQ(read8(0x80) & 0x03, 0x03) << int(voice);
    EXPECT_EQ(read8(0x8D) & 0x03, 0x03) << int(voice);
    if (voice < 16) {
      EXPECT_EQ(read16(0x89), sp::GUS_SILENT_VOLUME) << int(voice);
      EXPECT_EQ(read8(0x86), 0x3F) << int(voice);
    }
  }
}

// A configuration file can hold any line and port: where no card can be, the output is not there
// (the carry), the start touches no vector (line 185 would wrap to the DOS vector 21h, a line of
// 32 or more cannot be shifted into a mask) and the card is never written to.
TEST_F(GusOutput, ImpossiblePlacesAreNoCard) {
  struct Place {
    uint16_t port;
    uint8_t line;
  };
  for (Place place : {Place{GUS_PORT, 185}, Place{GUS_PORT, 32}, Place{GUS_PORT, 0}, Place{GUS_PORT, 1},
                      Place{GUS_PORT, 16}, Place{0x0020, GUS_IRQ}, Place{0x0040, GUS_IRQ}}) {
    sp::reset_player();
    std::vector<machine::FarPtr> vectors;
    for (int v = 0; v < 256; ++v) vectors.push_back(pc().get_vector(uint8_t(v)));
    EXPECT_FALSE(init(sp::DEVICE_GUS, 0, place.port, place.line)) << place.port << " " << int(place.line);
    ASSERT_TRUE(load(single_note(0x40)));
    EXPECT_TRUE(call(sp::PlayerFunction::Start));
    for (int v = 0; v < 256; ++v) ASSERT_TRUE(pc().get_vector(uint8_t(v)) == vectors[size_t(v)]) << v;
    EXPECT_FALSE(sp::player_flags_word() & sp::flag::STARTED);
    call(sp::PlayerFunction::Stop);
  }
}

TEST_F(GusOutput, UploadPlacesEachSampleWithTheBytesAfterIt) {
  ASSERT_TRUE(init_gus());
  s3m::Module module = single_note(s3m::note(4, 0));
  module.samples.clear();
  s3m::Sample once;
  for (int i = 0; i < 300; ++i) once.data.push_back(uint8_t(i * 3));
  s3m::Sample empty;
  s3m::Sample looped;
  for (int i = 0; i < 50; ++i) looped.data.push_back(uint8_t(200 - i));
  looped.loop = true;
  looped.loop_start = 10;
  looped.loop_end = 40;
  module.samples = {once, empty, looped};
  std::vector<uint8_t> image = s3m::write(module);
  ASSERT_TRUE(load(image));

  // Where each sample lies in the image: the instrument's sample parapointer.
  auto sample_offset = [&](int n) {
    uint32_t header = sp::ModuleImage::paragraph(sp::song.module.word(0x60 + sp::song.order_count + 2u * n));
    return sp::ModuleImage::paragraph(sp::song.module.word(header + 0x0E));
  };
  auto image_byte = [&](uint32_t offset) {
    return offset < sp::song.module.bytes ? sp::song.module.data[offset] : uint8_t(0x80);
  };
  // Sample 1 and its 512 following bytes from 0, sample 3 right after them: the empty one takes
  // nothing. Bytes past the image come as silence.
  for (uint32_t i = 0; i < 812; ++i) ASSERT_EQ(card().dram(i), uint8_t(image_byte(sample_offset(0) + i) + 0x80)) << i;
  for (uint32_t i = 0; i < 562; ++i)
    ASSERT_EQ(card().dram(812 + i), uint8_t(image_byte(sample_offset(2) + i) + 0x80)) << i;
  EXPECT_GT(sample_offset(2) + 562, sp::song.module.bytes) << "the last tail runs past the image";
  EXPECT_EQ(card().dram(812 + 562), 0) << "nothing after the last tail";

  struct Case {
    uint8_t instrument;
    uint32_t start, loop_start, end;
    uint8_t mode;
  };
  for (Case c : {Case{0, 0, 0, 300, 0x00}, Case{1, 0, 0, 0, 0x00}, Case{2, 812, 822, 852, 0x08}}) {
    sp::channels[0].position = 0;
    sp::gus_start_voice(0, c.instrument);
    select(0);
    EXPECT_EQ(address(0x8A), c.start) << int(c.instrument);
    EXPECT_EQ(address(0x82), c.loop_start) << int(c.instrument);
    EXPECT_EQ(address(0x84), c.end) << int(c.instrument);
    sp::gus_stop_voice(0);
  }
  sp::channels[0].position = 0x100;
  sp::gus_start_voice(0, 0);
  select(0);
  EXPECT_EQ(address(0x8A), 0x100u) << "a sample offset moves the start";
  EXPECT_EQ(read8(0x80) & 0x0B, 0x00) << "running once";
}

TEST_F(GusOutput, FrequencyFromPeriod) {
  ASSERT_TRUE(init_gus());
  struct Case {
    uint16_t period, frequency;
  };
  for (Case c : {Case{1712, 220}, Case{6, 62794}, Case{5, 62794}, Case{0, 62794}, Case{8191, 45}}) {
    sp::gus_set_frequency(2, c.period);
    select(2);
    EXPECT_EQ(read16(0x81), c.frequency) << c.period << ": periods up to 5 change nothing";
  }
}

TEST_F(GusOutput, RampToTheVolumeAlreadyThereProgramsNothing) {
  ASSERT_TRUE(init_gus());
  select(4);
  write16(0x09, 0xEF40);
  write8(0x07, 0x11);
  write8(0x08, 0x22);
  sp::gus_ramp_volume(4, 0xEF00);
  select(4);
  EXPECT_EQ(read8(0x87), 0x11);
  EXPECT_EQ(read8(0x88), 0x22);
  EXPECT_EQ(read8(0x8D) & 0x03, 0x03) << "only the stop of any ramp";

  sp::gus_ramp_volume(4, sp::GUS_SILENT_VOLUME);
  select(4);
  EXPECT_EQ(read8(0x87), 0x4E);
  EXPECT_EQ(read8(0x88), 0xEF);
  EXPECT_EQ(read8(0x8D) & 0x43, 0x40) << "ramping down";
  machine().run_for(3 * machine::MILLISECOND);
  EXPECT_EQ(read16(0x89), 0x4E00);
  sp::gus_ramp_volume(4, sp::GUS_VOLUME_TABLE[64]);
  select(4);
  EXPECT_EQ(read8(0x87), 0x4E);
  EXPECT_EQ(read8(0x88), 0xEF);
  EXPECT_EQ(read8(0x8D) & 0x43, 0x00) << "ramping up";
}

// The card's timer runs the ticks: their spacing at a tempo.
std::vector<double> tick_times;
void note_tick(sp::SequencerEvent event) {
  if (event == sp::SequencerEvent::TickDone) tick_times.push_back(machine::to_seconds(machine::pc().now()));
}

TEST_F(GusOutput, TimerTicksAtTheTempo) {
  struct Case {
    uint8_t tempo;
    double tick_seconds;
  };
  // Tempo 125: 50 ticks, timer count 05h, (250 + 1) x 80 us. Tempo 32: 12 ticks per second, too
  // slow for one period of timer 1, so five interrupts of 208 units make a tick.
  for (Case c : {Case{125, 0.02008}, Case{32, 5 * 208 * 80e-6}}) {
    sp::reset_player();
    ASSERT_TRUE(init_gus());
    s3m::Module module = single_note(s3m::note(4, 0));
    module.initial_tempo = c.tempo;
    ASSERT_TRUE(load(module));
    tick_times.clear();
    sp::set_sequencer_observer(note_tick);
    ASSERT_TRUE(call(sp::PlayerFunction::Start));
    play(1.5);
    ASSERT_GT(tick_times.size(), 10u) << int(c.tempo);
    double spacing = (tick_times.back() - tick_times.front()) / double(tick_times.size() - 1);
    EXPECT_NEAR(spacing, c.tick_seconds, 0.00002) << int(c.tempo);
    call(sp::PlayerFunction::Stop);
    size_t ticks = tick_times.size();
    play(0.2);
    EXPECT_EQ(tick_times.size(), ticks) << "no tick after the stop";
  }
}

TEST_F(GusOutput, StopSilencesTheCard) {
  ASSERT_TRUE(init_gus());
  ASSERT_TRUE(load(single_note(s3m::note(4, 0))));
  ASSERT_TRUE(call(sp::PlayerFunction::Start));
  play(0.5);
  select(0);
  EXPECT_EQ(read8(0x80) & 0x01, 0x00) << "channel 0 plays on voice 0";
  EXPECT_EQ(read16(0x89) >> 8, 0xEF) << "at volume 64";
  call(sp::PlayerFunction::Stop);
  double stopped = test_pc.seconds();
  select(0);
  EXPECT_EQ(read8(0x80) & 0x01, 0x01);
  EXPECT_EQ(read16(0x89), sp::GUS_SILENT_VOLUME);
  play(0.3);
  testing_support::Sound sound = testing_support::take_sound(machine());
  EXPECT_GT(testing_support::peak(sound.stretch(stopped - 0.2, stopped - 0.1).mono()), 0.1);
  // The mixer's resampler runs some 20 ms behind: from 50 ms after the stop there is silence.
  EXPECT_LT(testing_support::peak(sound.stretch(stopped + 0.05, stopped + 0.25).mono()), 0.001);
}

}  // namespace
}  // namespace output_test
