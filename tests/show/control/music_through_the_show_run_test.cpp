// The music as the card plays it through the whole show, title pictures to the last clip loop.
// The show's stream of bytes is held against the one the player makes when nothing else runs:
// a poll that came too late would let the card play a turn of the ring again, shifting all that
// follows by 4,096 bytes, and a stall would leave the card waiting for its bytes.
//
// The two streams may differ in short stretches: where a sample that does not loop ends, a
// channel runs on past its end up to the end of a mixing run, and where runs end depends on
// when the polls came. So the streams must agree byte for byte except in such stretches.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "machine/sb_dsp.h"
#include "show/control/music.h"
#include "show/control/run_show.h"
#include "show/control/start_up.h"
#include "show/control/timer_service.h"
#include "show/player/api.h"
#include "show/program/dos_calls.h"
#include "show/program/memory_map.h"
#include "show/setup/sound_config.h"
#include "support/test_pc.h"

using testing_support::TestPc;

namespace {

constexpr double WHOLE_SHOW_SECONDS = 110;  // up to the last clip loop
// Longest stretch in which the streams may differ: one mixing run of one channel.
constexpr size_t LONGEST_DIFFERENCE = 1024;

struct Played {
  std::vector<uint8_t> bytes;
  machine::Time first = 0, last = 0;
  machine::Time longest_pause = 0;  // between two bytes
  double longest_pause_at = 0;      // seconds into the music
};

void listen(TestPc& t, Played& played) {
  t.machine.sound_blaster->on_play = [&played](uint8_t byte, machine::Time now) {
    if (played.bytes.empty()) played.first = now;
    if (!played.bytes.empty() && now - played.last > played.longest_pause) {
      played.longest_pause = now - played.last;
      played.longest_pause_at = machine::to_seconds(now - played.first);
    }
    played.last = now;
    played.bytes.push_back(byte);
  };
}

Played played_in_the_show(const std::vector<uint8_t>& config) {
  TestPc t;
  t.directory.link_show_data();
  t.directory.write(show::CONFIG_FILE_NAME, config);
  Played played;
  listen(t, played);
  t.machine.power_off_at(machine::from_seconds(WHOLE_SHOW_SECONDS));
  show::player::reset_player();
  t.run([] { show::run_show(); });
  return played;
}

// The show's start-up, then nothing but the timer's polls.
Played played_by_the_player_alone(const std::vector<uint8_t>& config, size_t bytes) {
  TestPc t;
  t.directory.link_show_data();
  t.directory.write(show::CONFIG_FILE_NAME, config);
  Played played;
  listen(t, played);
  show::player::reset_player();
  t.run([&] {
    show::start_show();
    while (played.bytes.size() < bytes) machine::pc().halt();
    show::restore_timer();
    show::stop_music();
  });
  played.bytes.resize(bytes);
  return played;
}

// Stretches (first byte, length) where the two streams differ.
std::vector<std::pair<size_t, size_t>> differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  std::vector<std::pair<size_t, size_t>> stretches;
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n;) {
    if (a[i] == b[i]) {
      ++i;
      continue;
    }
    // A stretch ends after 64 equal bytes in a row.
    size_t last = i;
    for (size_t j = i; j < n && j < last + 64; ++j)
      if (a[j] != b[j]) last = j;
    stretches.emplace_back(i, last - i + 1);
    i = last + 1;
  }
  return stretches;
}

// `longest_pause_ms`: the longest time allowed between two bytes; `shortfall`: the share of the
// bytes due at the card's rate that the pauses may cost in all.
void expect_continuous_music(const std::vector<uint8_t>& config, double byte_rate, double longest_pause_ms,
                             double shortfall) {
  Played show = played_in_the_show(config);
  double music_seconds = machine::to_seconds(show.last - show.first);
  ASSERT_GT(music_seconds, WHOLE_SHOW_SECONDS - 1.5);  // the music starts within the first second and a half
  // No stall: the card took its bytes at its rate all through.
  double due = music_seconds * byte_rate;
  EXPECT_GE(double(show.bytes.size()), due * (1 - shortfall) - 2);
  EXPECT_LE(double(show.bytes.size()), due + 2);
  EXPECT_LT(machine::to_seconds(show.longest_pause) * 1000, longest_pause_ms)
      << "at " << show.longest_pause_at << " s into the music";

  Played alone = played_by_the_player_alone(config, show.bytes.size());
  size_t differing = 0;
  for (auto [first, length] : differences(show.bytes, alone.bytes)) {
    differing += length;
    EXPECT_LE(length, LONGEST_DIFFERENCE)
        << "the show's music parts from the player's at " << double(first) / byte_rate << " s into the music";
  }
  // A turn of the ring played twice would put everything after it a turn behind.
  EXPECT_LT(differing, show.bytes.size() / 20);
}

TEST(MusicThroughTheShow, SoundBlasterProStereoAt43kHzPlaysOnWithoutPauseOrRepeat) {
  // High-speed auto-initialised output: the card never waits for the program.
  expect_continuous_music({0x01, 0xC2, 0x11, 0x07, 0x20, 0x02}, 1'000'000.0 / 23, 0.05, 0);
}

TEST(MusicThroughTheShow, SoundBlasterMonoAt22kHzPlaysOnWithOnlyTheShortGapsBetweenBlocks) {
  // One block per command: at each block end the card waits for its interrupt service, which
  // waits for the timer's poll when it falls during one.
  expect_continuous_music({0x01, 0x40, 0x06, 0x07, 0x20, 0x02}, 1'000'000.0 / 45, 5, 0.001);
}

}  // namespace
