// What the host mixer gives must not depend on when or how often a front end takes it: the same
// program on the same machine, with the real rate converter, gives the same bytes whether the
// sound is taken every millisecond, every 37 ms, at odd moments or only at the end. The program
// changes the Sound Blaster's rate while it plays, pauses it, switches it to stereo, sounds the
// PC speaker in between and takes the card out at last: sources start, stop, change rate and go
// away while it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "card_bench.h"
#include "machine/clock.h"

namespace {

using machine::MICROSECOND;
using machine::MILLISECOND;
using machine::Time;
using sb_test::CardBench;
using sb_test::with_card;

constexpr uint32_t BUFFER = 0x30000;
constexpr uint16_t RING_BYTES = 8192;
constexpr Time NEVER = machine::Clock::NEVER;

struct Step {
  Time at;
  std::function<void(CardBench&)> action;
};

void speaker(CardBench& b, bool on) {
  if (on) {
    b.pc().out8(0x43, 0xB6);
    b.pc().out8(0x42, 0xA9);  // about 1 kHz
    b.pc().out8(0x42, 0x04);
  }
  b.pc().out8(0x61, uint8_t((b.pc().in8(0x61) & 0xFC) | (on ? 0x03 : 0x00)));
}

void stereo(CardBench& b, bool on) {
  b.pc().out8(0x224, 0x0E);
  b.pc().out8(0x225, on ? 0x02 : 0x00);
}

const std::vector<Step>& program() {
  static const std::vector<Step> steps = {
      {0,
       [](CardBench& b) {
         b.program_dma(0x59, BUFFER, RING_BYTES - 1);
         // 22,222 bytes a second, auto-initialised blocks of 2,048 bytes.
         b.write_all({0xD1, 0x40, 0xD3, 0x48, 0xFF, 0x07, 0x1C});
       }},
      {40 * MILLISECOND, [](CardBench& b) { speaker(b, true); }},
      {90 * MILLISECOND, [](CardBench& b) { speaker(b, false); }},
      {150 * MILLISECOND,
       [](CardBench& b) {
         b.write_all({0x40, 0xA6});
       }},                                                       // 11,111 bytes a second
      {300 * MILLISECOND, [](CardBench& b) { b.write(0xD0); }},  // pause
      {341 * MILLISECOND, [](CardBench& b) { b.write(0xD4); }},  // and go on
      {360 * MILLISECOND, [](CardBench& b) { speaker(b, true); }},
      {420 * MILLISECOND, [](CardBench& b) { speaker(b, false); }},
      {480 * MILLISECOND, [](CardBench& b) { stereo(b, true); }},  // 5,555 frames a second
      {700 * MILLISECOND,
       [](CardBench& b) {
         b.write_all({0x40, 0xF0});
       }},                                                                            // 31,250 frames a second
      {780 * MILLISECOND, [](CardBench& b) { stereo(b, false); }},                    // 62,500
      {860 * MILLISECOND, [](CardBench& b) { b.t.machine.seat_sound_blaster({}); }},  // the card taken out
  };
  return steps;
}

constexpr Time RUN = 900 * MILLISECOND;

// Runs the program, taking the sound at every `take_every` and at the moments in `also_at`, then
// the rest at the end. The sound is taken from events, as a front end between the program's
// waits would: the program's own time goes on the same.
std::vector<int16_t> play(Time take_every, const std::vector<Time>& also_at = {}) {
  CardBench b(with_card(machine::SoundBlasterModel::Pro));
  for (uint32_t i = 0; i < RING_BYTES; ++i)
    b.t.machine.write(BUFFER + i, uint8_t(128 + 100 * std::sin(double(i) * 0.05) + (i * 37 % 11)));
  EXPECT_TRUE(b.reset());
  b.count_interrupts(7, true);
  const Time start = b.t.machine.clock.now();
  std::vector<Time> takes = also_at;
  if (take_every != NEVER)
    for (Time t = take_every; t < RUN; t += take_every) takes.push_back(t);
  std::sort(takes.begin(), takes.end());

  std::vector<int16_t> sound;
  size_t next_take = 0;
  machine::ScheduledCall take(b.t.machine.clock, [&] {
    b.t.machine.audio.render(b.t.machine.clock.now(), sound);
    if (++next_take < takes.size()) take.schedule(start + takes[next_take]);
  });
  if (!takes.empty()) take.schedule(start + takes.front());
  for (const Step& step : program()) {
    b.wait(start + step.at - b.t.machine.clock.now());
    step.action(b);
  }
  b.wait(start + RUN - b.t.machine.clock.now());
  b.t.machine.audio.finish(b.t.machine.clock.now(), sound);
  return sound;
}

double rms(const std::vector<int16_t>& sound, size_t from_frame, size_t to_frame) {
  double sum = 0;
  for (size_t i = from_frame * 2; i < to_frame * 2; ++i) sum += double(sound[i]) * sound[i];
  return std::sqrt(sum / double((to_frame - from_frame) * 2));
}

TEST(RenderCadence, TheSoundIsTheSameHoweverItIsTaken) {
  const std::vector<int16_t> at_the_end = play(NEVER);
  const size_t frames = at_the_end.size() / 2;
  ASSERT_GE(frames, size_t(RUN / MILLISECOND * 44));
  // Something is heard in every stretch: at each rate, after the pause, in stereo and in mono.
  for (Time from : {30, 250, 450, 680, 740, 850}) {
    from *= MILLISECOND;
    const size_t first = size_t(machine::time_to_ticks(from, machine::AudioMixer::OUTPUT_RATE_HZ));
    EXPECT_GT(rms(at_the_end, first, first + 441), 500.0) << from;
  }

  std::vector<Time> odd_moments;
  for (Time t = 3 * MILLISECOND; t < RUN; t += t / 3 + 777 * MICROSECOND) odd_moments.push_back(t);
  struct Cadence {
    const char* name;
    Time every;
    std::vector<Time> also_at;
  };
  const Cadence cadences[] = {
      {"every millisecond", 1 * MILLISECOND, {}},
      {"every 37 ms", 37 * MILLISECOND, {}},
      {"every 45 us, now and then at a sample's time", 45 * MICROSECOND, {}},
      {"at odd moments", NEVER, odd_moments},
      {"right at the changes", NEVER, {150 * MILLISECOND, 341 * MILLISECOND + 10 * MICROSECOND, 480 * MILLISECOND}},
  };
  for (const Cadence& cadence : cadences) {
    const std::vector<int16_t> taken = play(cadence.every, cadence.also_at);
    ASSERT_EQ(taken.size(), at_the_end.size()) << cadence.name;
    size_t first_difference = 0;
    while (first_difference < taken.size() && taken[first_difference] == at_the_end[first_difference])
      ++first_difference;
    EXPECT_EQ(first_difference, taken.size()) << cadence.name << ": differs from frame " << first_difference / 2;
  }
}

}  // namespace
