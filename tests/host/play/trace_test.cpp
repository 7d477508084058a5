// The per-tick trace of korvadin-play, checked line by line for a small module per effect:
// tick, next_order, row, speed_countdown, speed, ticks_per_second, then period/volume/position/
// active of the one channel ('*' where the mixer's position is not the point).
#include "play_fixture.h"

namespace play_test {
namespace {

// The expected lines show this note as period 1712, the value that the slides below start from.
constexpr uint8_t C4 = s3m::note(4, 0);
constexpr uint8_t C5 = s3m::note(5, 0);
// A cell with this value leaves the channel's volume alone: in the G20 case the second row carries
// it and the trace stays at 40.
constexpr uint8_t NO_VOLUME = s3m::NO_VOLUME;

class Trace : public PlayFixture {};

TEST_F(Trace, HeaderAndSongEnd) {
  s3m::Module module = one_channel_module();
  module.patterns[0].rows[0][0] = cell(C4, 40);
  PlayRun run = play(s3m::write(module));
  ASSERT_EQ(run.status, 0);
  ASSERT_FALSE(run.trace.empty());
  // The rate fixes the tick length: 21,739 frames at 50 ticks a second give 434 whole frames a
  // tick.
  EXPECT_EQ(run.trace[0], "# rate 21739 stereo 1 channels 1");
  // The header is entry 0, so tick n is entry n + 1. Row is already 1 on tick 0 because it names
  // the row to be read next, and next_order likewise runs one ahead of the order playing.
  EXPECT_TRUE(matches(run.trace[1], "0 1 1 3 3 50 1712/40/0/1")) << run.trace[1];
  // 64 rows of 3 ticks; the tick that would read row 0 a second time is where the song ends.
  EXPECT_EQ(run.trace.size(), 1u + 64 * 3);
  // On its last tick the position has already wrapped: row 0 with next_order 1 means order 0 is
  // loaded again.
  EXPECT_TRUE(matches(run.trace.back(), "191 1 0 1 3 50 1712/40/*/1")) << run.trace.back();
}

TEST_F(Trace, EffectsTickByTick) {
  struct Case {
    const char* what;
    std::vector<s3m::Cell> rows;     // channel 0, from row 0
    // Only these leading ticks are compared; the rest of the 64-row song goes unchecked.
    std::vector<std::string> lines;  // from the start line on
  };
  // Pitch slides move the period by four times the parameter: E05 adds 20 a tick (1712, 1732,
  // 1752) and G20 takes off 128 (1712, 1584, 1456, 1328). Volume stops at 0, so D0F goes 25, 10,
  // 0. SE1 adds a further 3 to the countdown on tick 1, which reads 5 instead of 2 and makes the
  // row 6 ticks. O10 starts at 0x10 * 256 = 4096. T96 is tempo 150, and 150 * 2 / 5 = 60 ticks a
  // second.
  const Case cases[] = {
      {"D0F: volume slide down by 15 from the second tick",
       {cell(C4, 40, 'D', 0x0F)},
       {"0 1 1 3 3 50 1712/25/*/1", "1 1 1 2 3 50 1712/25/*/1", "2 1 1 1 3 50 1712/10/*/1", "3 1 2 3 3 50 1712/0/*/1"}},
      {"DF3: fine slide down once",
       {cell(C4, 40, 'D', 0xF3)},
       {"0 1 1 3 3 50 1712/40/*/1", "1 1 1 2 3 50 1712/40/*/1", "2 1 1 1 3 50 1712/37/*/1",
        "3 1 2 3 3 50 1712/37/*/1"}},
      {"E05: portamento down",
       {cell(C4, 40, 'E', 0x05)},
       {"0 1 1 3 3 50 1712/40/*/1", "1 1 1 2 3 50 1712/40/*/1", "2 1 1 1 3 50 1732/40/*/1",
        "3 1 2 3 3 50 1752/40/*/1"}},
      {"FF5: fine portamento up once",
       {cell(C4, 40, 'F', 0xF5)},
       {"0 1 1 3 3 50 1712/40/*/1", "1 1 1 2 3 50 1712/40/*/1", "2 1 1 1 3 50 1692/40/*/1",
        "3 1 2 3 3 50 1692/40/*/1"}},
      {"G20: tone portamento from the first tick after its row",
       {cell(C4, 40), cell(C5, NO_VOLUME, 'G', 0x20)},
       {"0 1 1 3 3 50 1712/40/*/1", "1 1 1 2 3 50 1712/40/*/1", "2 1 1 1 3 50 1712/40/*/1", "3 1 2 3 3 50 1712/40/*/1",
        "4 1 2 2 3 50 1584/40/*/1", "5 1 2 1 3 50 1456/40/*/1", "6 1 3 3 3 50 1328/40/*/1"}},
      {"QF1: retrigger at the second tick, volume doubled, position back to 0",
       {cell(C4, 20, 'Q', 0xF1)},
       {"0 1 1 3 3 50 1712/20/0/1", "1 1 1 2 3 50 1712/20/*/1", "2 1 1 1 3 50 1712/40/0/1"}},
      {"SC1: note cut at the first tick",
       {cell(C4, 40, 'S', 0xC1)},
       {"0 1 1 3 3 50 1712/40/0/1", "1 1 1 2 3 50 1712/40/*/0", "2 1 1 1 3 50 1712/40/*/0"}},
      {"SD2: note delayed to the second tick",
       {cell(C4, 40, 'S', 0xD2)},
       {"0 1 1 3 3 50 1712/40/0/0", "1 1 1 2 3 50 1712/40/0/0", "2 1 1 1 3 50 1712/40/0/1"}},
      {"SE1: pattern delay doubles the row",
       {cell(C4, 40, 'S', 0xE1)},
       {"0 1 1 3 3 50 1712/40/*/1", "1 1 1 5 3 50 1712/40/*/1", "2 1 1 4 3 50 1712/40/*/1", "3 1 1 3 3 50 1712/40/*/1",
        "4 1 1 2 3 50 1712/40/*/1", "5 1 1 1 3 50 1712/40/*/1", "6 1 2 3 3 50 1712/40/*/1"}},
      {"O10: sample offset", {cell(C4, 40, 'O', 0x10)}, {"0 1 1 3 3 50 1712/40/4096/1"}},
      {"A05 and T96: speed and tempo at row start",
       {cell(C4, 40, 'A', 0x05), cell(s3m::NO_NOTE, NO_VOLUME, 'T', 0x96)},
       {"0 1 1 5 5 50 1712/40/*/1", "1 1 1 4 5 50 1712/40/*/1", "2 1 1 3 5 50 1712/40/*/1", "3 1 1 2 5 50 1712/40/*/1",
        "4 1 1 1 5 50 1712/40/*/1", "5 1 2 5 5 60 1712/40/*/1"}},
      {"note off",
       {cell(C4, 40), cell(s3m::NOTE_OFF, NO_VOLUME)},
       {"0 1 1 3 3 50 1712/40/*/1", "1 1 1 2 3 50 1712/40/*/1", "2 1 1 1 3 50 1712/40/*/1",
        "3 1 2 3 3 50 1712/40/*/0"}},
  };
  for (const Case& c : cases) {
    // A fresh module and run for every case, so no effect's state carries into the next.
    s3m::Module module = one_channel_module();
    for (size_t r = 0; r < c.rows.size(); ++r) module.patterns[0].rows[r][0] = c.rows[r];
    PlayRun run = play(s3m::write(module));
    ASSERT_EQ(run.status, 0) << c.what;
    // Strictly greater because of the header: n wanted lines read entries 1 to n, so the trace
    // needs n + 1. Being an assertion, it also stops the loop below from indexing past the end.
    ASSERT_GT(run.trace.size(), c.lines.size()) << c.what;
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_TRUE(matches(run.trace[i + 1], c.lines[i]))
          << c.what << "\n  line " << i + 1 << ": " << run.trace[i + 1] << "\n  wanted: " << c.lines[i];
  }
}

TEST_F(Trace, BreakAndJump) {
  s3m::Module module = one_channel_module();
  module.patterns.resize(2);
  // The parameter is 0x20, yet the trace expects the next pattern to start at row 0.
  module.patterns[0].rows[1][0] = cell(s3m::NO_NOTE, NO_VOLUME, 'C', 0x20);
  module.patterns[1].rows[2][0] = cell(s3m::NO_NOTE, NO_VOLUME, 'B', 0x00);
  module.orders = {0, 1, s3m::ORDER_END};
  PlayRun run = play(s3m::write(module));
  ASSERT_EQ(run.status, 0);
  // Row 1 breaks to row 0 of order 1, whose row 2 jumps back to order 0: the song repeats
  // there, after 2 + 3 rows.
  ASSERT_EQ(run.trace.size(), 1u + 5 * 3);
  // Tick 5 is the last of row 1, and the break already shows: order 1 is loaded, so next_order is
  // 2 and row 0. The channel fields stay 0 because no cell holds a note.
  EXPECT_TRUE(matches(run.trace[6], "5 2 0 1 3 50 0/0/0/0")) << run.trace[6];
  EXPECT_TRUE(matches(run.trace[7], "6 2 1 3 3 50 0/0/0/0")) << run.trace[7];
  // Tick 14 ends the fifth row, with the jump back to order 0 already taken.
  EXPECT_TRUE(matches(run.trace[15], "14 1 0 1 3 50 0/0/0/0")) << run.trace[15];
}

TEST_F(Trace, SecondsAndLoop) {
  s3m::Module module = one_channel_module();
  host::PlayOptions options;
  options.seconds = 10;
  // One pass is 192 ticks, under 4 seconds, so without looping the trace would end long before the
  // 10 seconds asked for.
  options.loop = true;
  PlayRun run = play(s3m::write(module), options);
  ASSERT_EQ(run.status, 0);
  // 10 seconds at 21,739 frames and 434 frames a tick: ticks 0 to 500 begin before the end.
  EXPECT_EQ(run.trace.size(), 1u + 501);
}

}  // namespace
}  // namespace play_test
