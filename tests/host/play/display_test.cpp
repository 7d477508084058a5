// The terminal display of korvadin-play as text, and the keys as they arrive from a terminal.
#include "host/play/display.h"

#include <gtest/gtest.h>

#include "host/play/terminal_keys.h"

namespace {

// Checks the player's terminal output as plain strings and its keyboard input as plain bytes, so
// no terminal is needed. A made-up play status goes into display_lines, which returns the lines of
// the screen for a given width, with or without Unicode. The display tests start from this status
// and change the fields they are about. The key test feeds byte sequences to decode_key and checks
// both the key and how many bytes were used.
host::PlayStatus playing(size_t channels) {
  host::PlayStatus status;
  status.title = "Theme of the show";
  status.file = "music/theme.s3m";
  status.module_number = 2;
  status.module_count = 5;
  status.order = 3;
  status.order_count = 24;
  status.pattern = 12;
  status.row = 33;
  // The fraction is dropped and not rounded: 83.6 s is expected on screen as 1:23.
  status.elapsed_seconds = 83.6;
  status.total_seconds = 296;
  status.tempo = 125;
  status.speed = 6;
  // Spreads the levels evenly from zero upwards: four channels get 0, 0.25, 0.5 and 0.75. No
  // channel reaches 1.
  for (size_t c = 0; c < channels; ++c) status.levels.push_back(float(c) / float(channels));
  return status;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Display, FitsTheWidthAndKeepsWhatMattersFirst) {
  for (bool unicode : {true, false}) {
    for (size_t channels : {1, 4, 32}) {
      for (int columns : {12, 40, 79, 200}) {
        std::vector<std::string> lines = host::display_lines(playing(channels), columns, unicode);
        // The number of lines stays at three at every width; a narrow screen shortens lines but
        // does not drop them. The assertion also protects the indexing below.
        ASSERT_EQ(lines.size(), 3u);
        for (const std::string& line : lines)
          EXPECT_LE(host::screen_width(line), size_t(columns)) << columns << " columns: " << line;
        // At 12 columns there is no room for these texts, so only the width limit is checked
        // there.
        if (columns >= 40) {
          EXPECT_TRUE(contains(lines[0], "[2/5]  Theme of the show")) << lines[0];
          EXPECT_TRUE(contains(lines[1], "order 3/24")) << lines[1];
          EXPECT_TRUE(contains(lines[1], "1:23 / 4:56")) << lines[1];
          // Every channel has its meter, apart or side by side.
          EXPECT_GE(host::screen_width(lines[2]), std::min<size_t>(channels, size_t(columns))) << lines[2];
        }
      }
    }
  }
  std::vector<std::string> wide = host::display_lines(playing(4), 200, true);
  EXPECT_TRUE(contains(wide[0], "music/theme.s3m")) << wide[0];
  EXPECT_TRUE(contains(wide[1], "order 3/24  pattern 12  row 33  1:23 / 4:56  tempo 125  speed 6")) << wide[1];
}

TEST(Display, SaysPauseGainAndLongSongs) {
  host::PlayStatus status = playing(2);
  status.paused = true;
  status.gain_db = -6;
  // 80,000 s is 22 hours (79,200), 13 minutes (780) and 20 seconds, shown as 22:13:20.
  status.total_seconds = 80000;
  status.total_at_least = true;
  std::string line = host::display_lines(status, 200, false)[1];
  EXPECT_TRUE(contains(line, "1:23 / more than 22:13:20  PAUSED")) << line;
  EXPECT_TRUE(contains(line, "gain -6 dB")) << line;
  // A silent channel shows an empty meter, a full one a full meter.
  status.levels = {0.0f, 1.0f};
  // Two meters of 8 cells and a space take 17 of the 19 columns.
  EXPECT_EQ(host::display_lines(status, 19, false)[2], "........ ########");
  // Three columns leave one cell for each meter and one between them: a blank for silence, a
  // space, then a full block.
  EXPECT_EQ(host::display_lines(status, 3, true)[2], "  █");
}

TEST(Display, ShowsMutedChannelsTheKeysAndExtraLines) {
  host::PlayStatus status = playing(3);
  status.levels = {1.0f, 1.0f, 1.0f};
  // The list counts from 0 but the screen counts from 1, so the entry at index 1 appears as
  // channel 2.
  status.muted = {false, true, false};
  status.help = true;
  status.extra_lines = {"a line below", std::string(300, 'x')};
  std::vector<std::string> lines = host::display_lines(status, 100, false);
  // Three usual lines, three of help and two extra ones, in that order.
  ASSERT_EQ(lines.size(), 3u + 3u + 2u);
  EXPECT_TRUE(contains(lines[1], "muted 2")) << lines[1];
  // The muted channel has the full level 1.0 too, yet its meter shows the mark and no bar.
  EXPECT_EQ(lines[2], "######## m------- ########");
  // The help lines are joined because the test does not fix which of them holds the text.
  EXPECT_TRUE(contains(lines[3] + lines[4] + lines[5], "q Esc quit"));
  EXPECT_EQ(lines[6], "a line below");
  // The 300 characters are cut to the width. They are plain ASCII, so bytes and columns are the
  // same here.
  EXPECT_EQ(lines[7].size(), 100u);
}

TEST(Keys, TerminalBytesBecomeKeys) {
  struct Case {
    std::string bytes;
    host::PlayKey key;
    int used;  // 0: waits for the rest of a sequence
  };
  // A sequence must be used up whole even when it means nothing, or its tail would be read as
  // keys: the 6 bytes of the modified arrow give None. With q after an arrow, only 3 bytes are
  // taken and q is left for the next call. An unknown x uses 1 byte, so the input moves on. The
  // entry for 9 relies on the mute keys having consecutive values.
  const Case cases[] = {
      {" ", host::PlayKey::TogglePause, 1},
      {"q", host::PlayKey::Quit, 1},
      {"n", host::PlayKey::NextModule, 1},
      {"p", host::PlayKey::PreviousModule, 1},
      {"+", host::PlayKey::Louder, 1},
      {"-", host::PlayKey::Softer, 1},
      {"\033[C", host::PlayKey::NextOrder, 3},
      {"\033OD", host::PlayKey::PreviousOrder, 3},
      {"\033[Cq", host::PlayKey::NextOrder, 3},
      {"\033[1;5C", host::PlayKey::None, 6},
      {",", host::PlayKey::SeekBack, 1},
      {".", host::PlayKey::SeekForward, 1},
      {"\033[5~", host::PlayKey::SeekBack, 4},
      {"\033[6~", host::PlayKey::SeekForward, 4},
      {"\033[3~", host::PlayKey::None, 4},
      {"h", host::PlayKey::Help, 1},
      {"?", host::PlayKey::Help, 1},
      {"v", host::PlayKey::PatternView, 1},
      {"1", host::PlayKey::Mute1, 1},
      {"9", host::PlayKey(int(host::PlayKey::Mute1) + 8), 1},
      {"0", host::PlayKey::Mute10, 1},
      {"\033", host::PlayKey::None, 0},
      {"\033[", host::PlayKey::None, 0},
      {"x", host::PlayKey::None, 1},
  };
  for (const Case& c : cases) {
    // No case expects -1, so a call that leaves the count unset fails the check.
    int used = -1;
    host::PlayKey key =
        host::decode_key(reinterpret_cast<const unsigned char*>(c.bytes.data()), int(c.bytes.size()), used);
    // Leaves out the first byte, so that an escape is not printed to the terminal. This needs at
    // least one byte in each case, since substr(1) throws on an empty string.
    EXPECT_EQ(key, c.key) << c.bytes.substr(1);
    EXPECT_EQ(used, c.used) << c.bytes.substr(1);
  }
}

}  // namespace
