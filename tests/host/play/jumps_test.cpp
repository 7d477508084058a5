// Jumps, seeks and mutes by key (--keys): the song ends at its end however it got there, and
// the sequencer goes where the keys say.
#include <algorithm>

#include "host/play/key_script.h"
#include "song_length_fixture.h"
#include "support/tone_analysis.h"

namespace play_test {
namespace {

// Four orders of speed 3 at 50 ticks a second: 3.84 s each, but the third breaks to the fourth
// after its row 32 (1.98 s). The song runs 13.5 s, then repeats from its start.
s3m::Module four_orders() {
  s3m::Module module = one_channel_module();
  module.patterns.resize(4);
  for (auto& pattern : module.patterns)
    for (auto& row : pattern.rows) row[0] = cell(s3m::note(4, 0), 40);
  module.patterns[2].rows[32][0] = cell(s3m::note(4, 0), 40, 'C', 0);
  module.orders = {0, 1, 2, 3, s3m::ORDER_END};
  return module;
}
constexpr double SONG_SECONDS = 13.5;

// The orders played, in turn, from the trace: each tick's order entry once a row of it was read.
std::vector<int> orders_played(const std::vector<std::string>& trace) {
  std::vector<int> orders;
  for (const std::string& line : trace) {
    std::vector<std::string> fields = split(line, ' ');
    if (line.empty() || line[0] == '#' || fields.size() < 3 || std::stoi(fields[2]) == 0) continue;
    int order = std::stoi(fields[1]) - 1;
    if (orders.empty() || orders.back() != order) orders.push_back(order);
  }
  return orders;
}

class Jumps : public SongLength {};

TEST_F(Jumps, TheSongEndsAtItsEndHoweverItGotThere) {
  ASSERT_NEAR(measure(four_orders()).seconds, SONG_SECONDS, 0.05);
  struct Case {
    const char* name;
    const char* keys;  // "" for none
    std::vector<int> orders;
    double seconds;  // rendered, within a row and the output's lead
  };
  const Case cases[] = {
      {"no key", "", {0, 1, 2, 3}, SONG_SECONDS},
      {"forward", "0.5:right", {0, 1, 2, 3}, 0.5 + SONG_SECONDS - 3.84},
      {"forward twice, into the break", "0.5:right;0.5:right", {0, 2, 3}, 0.5 + 1.98 + 3.84},
      {"back from the break order", "8.5:left", {0, 1, 2, 1, 2, 3}, 8.5 + SONG_SECONDS - 3.84},
      {"past the last order", "0.5:right;0.5:right;0.5:right;0.5:right", {0}, 0.5},
      {"on from the last order", "12:right", {0, 1, 2, 3}, 12},
      {"10 s back from 8.5 s", "8.5:,", {0, 1, 2, 0, 1, 2, 3}, 8.5 + SONG_SECONDS},
      {"10 s on from 0.5 s", "0.5:.", {0, 3}, 0.5 + SONG_SECONDS - 10.5},
      // The song's last row, then its end (a row that closes a pattern is not seen in the trace).
      {"10 s on past the end", "6:pagedown", {0, 1}, 6 + 0.06},
  };
  for (const Case& c : cases) {
    host::PlayOptions options;
    std::string error;
    if (*c.keys) {
      ASSERT_TRUE(host::parse_key_script(c.keys, options.keys, error)) << error;
    }
    options.wav_path = directory.file("song.wav");
    PlayRun run = play(s3m::write(four_orders()), options);
    ASSERT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(orders_played(run.trace), c.orders) << c.name;
    double seconds =
        double(testing_support::read_wav(directory.read("song.wav")).frames()) / testing_support::MIXER_RATE_HZ;
    EXPECT_NEAR(seconds, c.seconds, 0.25) << c.name;
  }
}

TEST_F(Jumps, ADigitMutesItsChannelAndTheSameDigitBringsItBack) {
  host::PlayOptions options;
  std::string error;
  ASSERT_TRUE(host::parse_key_script("1:1;2:1", options.keys, error)) << error;
  options.wav_path = directory.file("song.wav");
  options.seconds = 3;
  ASSERT_EQ(play(s3m::write(four_orders()), options).status, 0);
  testing_support::Sound sound = testing_support::read_wav(directory.read("song.wav"));
  EXPECT_GT(testing_support::level_db(sound.stretch(0.2, 0.9).mono()), -30);
  EXPECT_LT(testing_support::level_db(sound.stretch(1.3, 1.9).mono()), -80);
  EXPECT_GT(testing_support::level_db(sound.stretch(2.3, 2.9).mono()), -30);
}

TEST(KeyScript, BadScriptsAreRefusedInOneLine) {
  std::vector<host::ScriptedKey> keys;
  std::string error;
  for (const char* bad : {"", "1", "x:right", "1:up", "1: ", "2:right;1:left", "-1:q"}) {
    EXPECT_FALSE(host::parse_key_script(bad, keys, error)) << bad;
    EXPECT_EQ(error.find('\n'), std::string::npos) << bad;
    EXPECT_EQ(error.rfind("--keys", 0), 0u) << bad;
  }
  ASSERT_TRUE(host::parse_key_script("0:right;0.5:.;2:esc;2:0", keys, error)) << error;
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[1].key, host::PlayKey::SeekForward);
  EXPECT_EQ(keys[2].key, host::PlayKey::Quit);
  EXPECT_EQ(keys[3].key, host::PlayKey::Mute10);
}

}  // namespace
}  // namespace play_test
