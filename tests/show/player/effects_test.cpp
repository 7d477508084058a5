// Each effect command's worked example: the channel's state tick by tick after the row that
// carries it.
#include "show/player/effects.h"

#include "player_fixture.h"
#include "show/player/player_state.h"

namespace player_test {
namespace {

// Plays short modules whose effects sit on channel 0 and compares the channel's state with
// worked-out values after each tick. start loads the module and reads its first row, so effects
// that act at the row start are visible before any tick. ticks then advances the song and returns
// a copy of the channel for each tick, from which volumes and periods pick one field. Since the
// song is global, a later call to ticks carries on where the last one stopped, and tests with
// several cases reset the player between them.
constexpr uint8_t C4 = s3m::note(4, 0);
constexpr uint8_t C5 = s3m::note(5, 0);

// Without a note the instrument is 0 as well, so the cell changes only what its command and volume
// say. A letter of 0 means no command.
s3m::Cell cell(uint8_t note, char letter, uint8_t info, uint8_t volume = s3m::NO_VOLUME) {
  s3m::Cell c = note_cell(note, note == s3m::NO_NOTE ? 0 : 1, letter ? s3m::command(letter) : 0, info);
  c.volume = volume;
  return c;
}

std::vector<uint8_t> rows_read_at_ticks;

class Effects : public PlayerFixture {
 protected:
  // Mono 8-bit output at 22,222 frames per second; the module's first row is read.
  void start(const s3m::Module& module) {
    ASSERT_TRUE(init(sp::DEVICE_SB, 6));
    ASSERT_TRUE(load(module));
    sp::start_song();
  }
  // Each cell goes into the next row of pattern 0 on channel 0, and speed is the number of ticks a
  // row lasts.
  static s3m::Module module_with(std::vector<s3m::Cell> rows, uint8_t speed = 6) {
    s3m::Module module = small_module();
    module.initial_speed = speed;
    for (size_t r = 0; r < rows.size(); ++r) module.patterns[0].rows[r][0] = rows[r];
    return module;
  }
  // Channel 0 after each of `count` ticks.
  static std::vector<sp::ChannelState> ticks(int count) {
    std::vector<sp::ChannelState> states;
    for (int i = 0; i < count; ++i) {
      sp::play_tick();
      states.push_back(sp::channels[0]);
    }
    return states;
  }
  static std::vector<int> volumes(const std::vector<sp::ChannelState>& states) {
    std::vector<int> out;
    for (const sp::ChannelState& s : states) out.push_back(s.volume);
    return out;
  }
  static std::vector<int> periods(const std::vector<sp::ChannelState>& states) {
    std::vector<int> out;
    for (const sp::ChannelState& s : states) out.push_back(s.period);
    return out;
  }
  // The step the mixer would take for a period, worked out on a spare channel.
  static uint32_t step_for(uint16_t period) {
    // period_to_step writes its result into a channel, so channel 31 is borrowed and put back
    // afterwards; the song under test does not notice.
    sp::ChannelState saved = sp::channels[31];
    sp::period_to_step(31, period);
    uint32_t step = sp::channels[31].step;
    sp::channels[31] = saved;
    return step;
  }
};

TEST_F(Effects, VolumeSlides) {
  struct Case {
    const char* what;
    uint8_t info;
    int at_row_start;
    std::vector<int> after_ticks;
  };
  // All cases start from volume 40. D0F already takes 15 at the row start, giving 25, then 10, and
  // stops at 0 instead of -5. DF0 goes to 55 and stops at 64 instead of 70.
  const Case cases[] = {
      {"D0F: 15 less at row start, then every tick from the second", 0x0F, 25, {25, 10, 0, 0}},
      {"DF3: 3 less once, at the second tick", 0xF3, 40, {40, 37, 37, 37}},
      {"D32: both nibbles set, 3 more once", 0x32, 40, {40, 43, 43, 43}},
      {"D40: 4 more every tick, up to 64", 0x40, 40, {40, 44, 48, 52}},
      {"D05: 5 less every tick", 0x05, 40, {40, 35, 30, 25}},
      {"DF0: 15 more every tick", 0xF0, 40, {40, 55, 64, 64}},
  };
  for (const Case& c : cases) {
    sp::reset_player();
    start(module_with({cell(C4, 'D', c.info, 40)}));
    EXPECT_EQ(sp::channels[0].volume, c.at_row_start) << c.what;
    EXPECT_EQ(volumes(ticks(4)), c.after_ticks) << c.what;
  }
}

TEST_F(Effects, VolumeSlideSharesTheParameterMemory) {
  // Row 1 has D with a zero parameter, which takes up the 0x20 left by E: the upper nibble 2 is
  // the slide up. Its first tick only waits, hence 40 before 42 and 44.
  start(module_with({cell(C4, 'E', 0x20, 40), cell(s3m::NO_NOTE, 'D', 0x00)}, 3));
  ticks(3);  // row 1 is read at the end of the third tick
  EXPECT_EQ(volumes(ticks(3)), (std::vector<int>{40, 42, 44})) << "D00 after E20 slides up by 2";
}

TEST_F(Effects, PortamentoDownAndUp) {
  struct Case {
    char letter;
    uint8_t info;
    uint16_t start_period;
    std::vector<int> after_ticks;
  };
  // Plain slides move by four times the parameter: E05 adds 20 each tick. E5 moves by 5 once and
  // F5 by 20 once. The limits are 8191 and 28: EDF adds 892 to 7892 and is held at 8191, F50 takes
  // 320 from 100 and is held at 28.
  const Case cases[] = {
      {'E', 0x05, 1712, {1712, 1732, 1752, 1772}}, {'E', 0xE5, 1712, {1712, 1717, 1717, 1717}},
      {'E', 0xF5, 1712, {1712, 1732, 1732, 1732}}, {'E', 0xDF, 7000, {7000, 7892, 8191, 8191}},
      {'F', 0x05, 1712, {1712, 1692, 1672, 1652}}, {'F', 0x50, 100, {100, 28, 28, 28}},
  };
  for (const Case& c : cases) {
    sp::reset_player();
    start(module_with({cell(C4, c.letter, c.info)}));
    // Set by hand after the row is read, so that a slide can begin close to a limit whatever note
    // the cell holds.
    sp::channels[0].period = c.start_period;
    std::vector<sp::ChannelState> states = ticks(4);
    EXPECT_EQ(periods(states), c.after_ticks) << c.letter << std::hex << int(c.info);
    // The step must follow the period, or the slide would be stored but not heard.
    EXPECT_EQ(states.back().step, step_for(uint16_t(c.after_ticks.back())));
  }
}

TEST_F(Effects, TonePortamentoMovesFromTheFirstTickAndStopsOnTheTarget) {
  start(module_with({cell(C4, 0, 0), cell(C5, 'G', 0x20)}, 8));
  // Row 0 lasts eight ticks at speed 8; the portamento row begins after them.
  ticks(8);
  std::vector<sp::ChannelState> states = ticks(8);
  // 0x20 * 4 = 128 per tick, starting from 1712. The seventh step would reach 816, past the target
  // of 856, so the slide ends on 856 and stays there.
  EXPECT_EQ(periods(states), (std::vector<int>{1584, 1456, 1328, 1200, 1072, 944, 856, 856}));
  EXPECT_EQ(states.back().step, step_for(856));
  EXPECT_EQ(states.back().porta_speed, 0x20);
}

TEST_F(Effects, VibratoStartsAtSineOfItsSpeed) {
  // 0x48 is speed 4 and depth 8. The sine value is multiplied by the depth and divided by 16: 49 *
  // 8 / 16 gives 24 and 91 * 8 / 16 gives 45, both rounded down.
  start(module_with({cell(C4, 'H', 0x48)}));
  std::vector<sp::ChannelState> states = ticks(3);
  EXPECT_EQ(states[0].step, step_for(1712)) << "waits at the first tick";
  EXPECT_EQ(states[1].vibrato_pos, 4);
  EXPECT_EQ(states[1].step, step_for(1712 + 24)) << "sine[4] = 49, depth 8: 24";
  EXPECT_EQ(states[2].step, step_for(1712 + 45)) << "sine[8] = 91: 45";
  EXPECT_EQ(states[2].period, 1712) << "the period itself does not move";
}

TEST_F(Effects, ArpeggioFollowsTheFactorTable) {
  // The cycle is three ticks long, so the fourth tick is back at three semitones. For seven, 1712
  // * 43740 / 65536 gives 1142.
  start(module_with({cell(C4, 'J', 0x37)}));
  std::vector<sp::ChannelState> states = ticks(4);
  // Three semitones up, then seven (the fifth: factor[7] = 43,740), then the note itself.
  const uint16_t expected[] = {1439, 1142, 1712, 1439};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(states[i].step, step_for(expected[i])) << i;
  EXPECT_EQ(states[3].period, 1712);
}

// The upper nibble picks the change: F doubles, E makes it one and a half times, 7 halves and 6
// takes two thirds. 5 and D move by 16 down and up, 3 takes 4 away, and 8 leaves the volume alone.
// Results stay within 0 and 64.
TEST_F(Effects, RetriggerChangesTheVolume) {
  const struct {
    uint8_t change, volume, after;
  } cases[] = {{0xF, 20, 40}, {0xF, 40, 64}, {0x6, 40, 26}, {0xE, 40, 60}, {0x7, 41, 20},
               {0x5, 10, 0},  {0xD, 60, 64}, {0x8, 33, 33}, {0x3, 33, 29}};
  for (const auto& c : cases) {
    sp::reset_player();
    // The lower nibble, 1, retriggers the note at every tick after the first.
    start(module_with({cell(C4, 'Q', uint8_t((c.change << 4) | 1), c.volume)}));
    // Moved into the sample by hand, so that a position of 0 later proves the note was started
    // again.
    sp::channels[0].position = 500;
    std::vector<sp::ChannelState> states = ticks(2);
    EXPECT_EQ(states[0].volume, c.volume) << "waits at the first tick";
    EXPECT_EQ(states[1].volume, c.after) << std::hex << int(c.change) << " " << std::dec << int(c.volume);
    EXPECT_EQ(states[1].position, 0);
  }
}

TEST_F(Effects, NoteCutAndNoteDelay) {
  start(module_with({cell(C4, 'S', 0xC2)}));
  std::vector<sp::ChannelState> cut = ticks(3);
  EXPECT_EQ(cut[0].active, 1);
  EXPECT_EQ(cut[1].active, 0) << "SC2 silences the channel at the second tick";

  sp::reset_player();
  start(module_with({cell(C4, 'S', 0xD2)}));
  EXPECT_EQ(sp::channels[0].active, 0) << "SD holds the note back";
  std::vector<sp::ChannelState> delayed = ticks(3);
  EXPECT_EQ(delayed[0].active, 0);
  EXPECT_EQ(delayed[1].active, 1);
  EXPECT_EQ(delayed[1].position, 0);
}

TEST_F(Effects, PatternDelayStretchesTheRow) {
  // Static, because the observer is a lambda without captures and could not reach a local
  // variable.
  static int rows;
  rows = 0;
  start(module_with({cell(C4, 'S', 0xE2)}));
  // Set after start, which has already read row 0, so the first row counted is the one that
  // follows the delay.
  sp::set_row_observer([](uint16_t, uint8_t) { ++rows; });
  int ticks_to_next_row = 0;
  // The bound of 100 ticks makes the test fail rather than hang if the next row never comes.
  while (rows == 0 && ticks_to_next_row < 100) {
    sp::play_tick();
    ++ticks_to_next_row;
  }
  // The row is played once and repeated twice: 6 * (1 + 2) = 18 ticks.
  EXPECT_EQ(ticks_to_next_row, 18);
}

TEST_F(Effects, SpeedAndTempo) {
  // A tempo gives two fifths of its value as ticks per second: 0x96 is 150 and gives 60, so a tick
  // lasts 22222 / 60 = 370 samples.
  start(module_with({cell(C4, 'T', 0x96), cell(s3m::NO_NOTE, 'A', 3)}, 2));
  EXPECT_EQ(sp::song.ticks_per_second, 60);
  EXPECT_EQ(sp::song.samples_per_tick, 22222 / 60);
  ticks(2);
  EXPECT_EQ(sp::song.speed, 3);
  EXPECT_EQ(sp::song.speed_countdown, 3) << "the row that sets it already lasts the new speed";

  sp::reset_player();
  start(module_with({cell(C4, 'T', 0x7D)}));
  EXPECT_EQ(sp::song.ticks_per_second, 50);
  EXPECT_EQ(sp::song.samples_per_tick, 444);

  sp::reset_player();
  // 2 * 2 / 5 is 0 in whole numbers, and no tick length can be worked out from a rate of zero, so
  // the 50 set before remains.
  start(module_with({cell(C4, 'T', 0x02), cell(s3m::NO_NOTE, 'A', 0)}, 2));
  EXPECT_EQ(sp::song.ticks_per_second, 50) << "a tempo without a tick rate is ignored";
  ticks(2);
  EXPECT_EQ(sp::song.speed, 2) << "speed 0 is ignored";
}

TEST_F(Effects, SampleOffset) {
  // The parameter counts 256 samples: 0x10 * 256 = 0x1000.
  start(module_with({cell(C4, 'O', 0x10)}));
  EXPECT_EQ(sp::channels[0].position, 0x1000);
  sp::reset_player();
  start(module_with({cell(C4, 'O', 0x00)}));
  EXPECT_EQ(sp::channels[0].position, 0);
}

TEST_F(Effects, LettersWithoutActionOnlyKeepTheirParameter) {
  // The same note with no command at all, as the measure for the letters below. Each of them must
  // match it tick by tick and differ only in the parameter it leaves behind.
  start(module_with({cell(C4, 0, 0, 40)}));
  std::vector<sp::ChannelState> baseline = ticks(6);
  const std::pair<char, uint8_t> letters[] = {{'I', 0x12}, {'M', 0x34}, {'N', 0x56}, {'P', 0x78}, {'R', 0x9A},
                                              {'U', 0x21}, {'Z', 0x43}, {'S', 0x03}, {'S', 0xB5}, {'S', 0xF1}};
  for (auto [letter, info] : letters) {
    sp::reset_player();
    start(module_with({cell(C4, letter, info, 40)}));
    std::vector<sp::ChannelState> states = ticks(6);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(states[i].param, info) << letter;
      EXPECT_EQ(states[i].volume, baseline[i].volume) << letter;
      EXPECT_EQ(states[i].period, baseline[i].period) << letter;
      EXPECT_EQ(states[i].step, baseline[i].step) << letter;
      EXPECT_EQ(states[i].active, baseline[i].active) << letter;
    }
  }
}

}  // namespace
}  // namespace player_test
