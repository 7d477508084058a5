// The DSP plays in batches, when someone looks: what it plays, when its interrupts come, what
// the DMA channel shows and what the host mixer hears must not depend on how often anyone looks,
// through block ends, a new block started from the interrupt service and a stall on a masked
// channel.
#include <gtest/gtest.h>

#include <vector>

#include "card_bench.h"
#include "machine/dma8237.h"
#include "machine/sb_dsp.h"

namespace {

using machine::MICROSECOND;
using machine::MILLISECOND;
using machine::Time;
using sb_test::CardBench;
using sb_test::with_card;

constexpr uint32_t BUFFER = 0x30000;
constexpr uint8_t TIME_CONSTANT = 0xE9;  // 23 us a byte
constexpr Time BYTE_PERIOD = 23 * MICROSECOND;
constexpr Time NEVER = machine::Clock::NEVER;

struct Playing {
  std::vector<uint8_t> played;
  std::vector<Time> times;
  std::vector<Time> interrupts;
  std::vector<int16_t> sound;
  uint16_t dma_count = 0;
  bool operator==(const Playing&) const = default;
};

// How a run is set up: the card, its output, the DMA channel's mode, whether a tap sees every
// byte as it plays and how often the test looks.
struct Scenario {
  bool pro = false;
  bool stereo = false;
  uint8_t dma_mode = 0x59;  // channel 1, single transfers, auto-initialised, read from memory
  bool tap = true;
  Time look_every = NEVER;
};

// Single-cycle blocks of 1,000 bytes, each started again by the interrupt service, from a DMA
// ring of 1,536 bytes; the channel is masked for 3 ms on the way. Without auto-initialisation the
// channel masks itself at the end of the ring and the DSP waits for ever. Besides the program
// (whose service and port writes look at the card), the test looks every `look_every`.
Playing play(const Scenario& scenario) {
  CardBench b(with_card(scenario.pro ? machine::SoundBlasterModel::Pro : machine::SoundBlasterModel::Sb2));
  Playing playing;
  if (scenario.tap) {
    b.dsp().on_play = [&](uint8_t byte, Time at) {
      playing.played.push_back(byte);
      playing.times.push_back(at);
    };
  }
  for (uint32_t i = 0; i < 1536; ++i) b.t.machine.write(BUFFER + i, uint8_t(i * 7 + i / 256));
  EXPECT_TRUE(b.reset());
  if (scenario.stereo) {
    b.pc().out8(0x224, 0x0E);
    b.pc().out8(0x225, 0x02);
  }
  b.pc().set_vector(0x0F, b.pc().install_routine(0x0900, [&](machine::Registers&) {
    playing.interrupts.push_back(b.t.machine.clock.now());
    b.in(0x0E);
    b.write_all({0x14, 0xE7, 0x03});
    b.pc().out8(0x20, 0x20);
  }));
  b.pc().out8(0x21, 0x00);
  b.program_dma(scenario.dma_mode, BUFFER, 1535);
  b.write_all({0xD1, 0x40, TIME_CONSTANT, 0x14, 0xE7, 0x03});
  Time start = b.t.machine.clock.now();
  machine::ScheduledCall look(b.t.machine.clock, [&] {
    b.dsp().bytes_played();
    look.schedule(b.t.machine.clock.now() + scenario.look_every);
  });
  if (scenario.look_every != NEVER) look.schedule(start + scenario.look_every);
  b.wait(30 * MILLISECOND);
  b.pc().out8(0x0A, 0x05);
  b.wait(3 * MILLISECOND);
  b.pc().out8(0x0A, 0x01);
  b.wait(47 * MILLISECOND);
  playing.dma_count = b.t.machine.dma->current_count(1);
  b.t.machine.audio.render(b.t.machine.clock.now(), playing.sound);
  EXPECT_EQ(playing.interrupts.front(), start + 1000 * BYTE_PERIOD);
  if (scenario.tap) {
    EXPECT_EQ(playing.times.front(), start + BYTE_PERIOD);
  }
  return playing;
}

TEST(BatchedPlaying, TheSameWhetherSomeoneLooksOftenOrRarely) {
  for (bool pro : {false, true}) {
    Playing rarely = play({.pro = pro});
    EXPECT_EQ(rarely.interrupts.size(), 3u) << pro;
    EXPECT_GT(rarely.played.size(), 3000u) << pro;
    // Every 23 us is at the very sample times, which must then wait for their own turn.
    for (Time look_every : {7 * MICROSECOND, 23 * MICROSECOND, 1 * MILLISECOND}) {
      Playing often = play({.pro = pro, .look_every = look_every});
      EXPECT_EQ(often.played, rarely.played) << pro << " " << look_every;
      EXPECT_EQ(often.times, rarely.times) << pro << " " << look_every;
      EXPECT_EQ(often.interrupts, rarely.interrupts) << pro << " " << look_every;
      EXPECT_EQ(often.sound, rarely.sound) << pro << " " << look_every;
      EXPECT_EQ(often.dma_count, rarely.dma_count) << pro << " " << look_every;
    }
  }
}

// Looked at rarely, the DSP plays all the samples due in one go; the host mixer must hear the
// same, the tap see the same bytes at the same times, the interrupts come at the same times and
// the channel end at the same count as when the test looks at every sample's time, which makes
// the DSP play them one by one.
TEST(BatchedPlaying, PlayingInRunsIsPlayingByteByByte) {
  const Scenario scenarios[] = {
      {.pro = false},
      {.pro = true, .stereo = true},
      {.pro = true, .stereo = true, .dma_mode = 0x49},  // the channel stops at the end of the ring
      {.pro = false, .dma_mode = 0x49, .look_every = 1 * MILLISECOND},
  };
  for (const Scenario& in_runs : scenarios) {
    Scenario byte_by_byte = in_runs;
    byte_by_byte.look_every = BYTE_PERIOD;
    Scenario untapped = in_runs;
    untapped.tap = false;
    Playing expected = play(byte_by_byte);
    const std::string name =
        std::to_string(in_runs.pro) + std::to_string(in_runs.stereo) + " mode " + std::to_string(in_runs.dma_mode);
    EXPECT_GT(expected.sound.size(), 4000u) << name;
    for (const Scenario& scenario : {in_runs, untapped}) {
      Playing actual = play(scenario);
      EXPECT_EQ(actual.sound, expected.sound) << name;
      EXPECT_EQ(actual.interrupts, expected.interrupts) << name;
      EXPECT_EQ(actual.dma_count, expected.dma_count) << name;
      if (scenario.tap) {
        EXPECT_EQ(actual.played, expected.played) << name;
        EXPECT_EQ(actual.times, expected.times) << name;
      }
    }
  }
}

}  // namespace

// The DSP once had an event per sample, queued after everything that was due at the same time
// by then: an event at a sample's very time sees it still to come, the program after the events
// sees it played.
TEST(BatchedPlaying, AnEventAtASamplesTimeComesBeforeIt) {
  CardBench b(with_card(machine::SoundBlasterModel::Sb2));
  ASSERT_TRUE(b.reset());
  b.program_dma(0x59, BUFFER, 1535);
  b.write_all({0xD1, 0x40, TIME_CONSTANT, 0x14, 0xE7, 0x03});
  Time start = b.t.machine.clock.now();
  uint64_t seen_by_event = 0;
  machine::ScheduledCall look(b.t.machine.clock, [&] { seen_by_event = b.dsp().bytes_played(); });
  look.schedule(start + 100 * BYTE_PERIOD);
  b.wait(100 * BYTE_PERIOD);
  EXPECT_EQ(seen_by_event, 99u);
  EXPECT_EQ(b.dsp().bytes_played(), 100u);
}
