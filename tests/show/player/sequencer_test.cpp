// Ticks, rows, patterns and orders: how the sequencer moves through a song, and how it splits
// the output frames at tick boundaries.
#include <utility>

#include "player_fixture.h"
#include "show/player/player_state.h"

namespace player_test {
namespace {

using RowVisit = std::pair<uint16_t, uint8_t>;  // order entry, row
// The row observer is a plain function that gets only the order entry and the row, so it logs into
// this global for the tests to read.
std::vector<RowVisit> rows_read;
void record_row(uint16_t order, uint8_t row) { rows_read.emplace_back(order, row); }

// Holds the value of mix_cursor at each TickDone event, which shows where in the output a tick
// fell.
std::vector<uint16_t> cursor_at_ticks;
void record_tick(sp::SequencerEvent event) {
  if (event == sp::SequencerEvent::TickDone) cursor_at_ticks.push_back(sp::mix_cursor);
}

class Sequencer : public PlayerFixture {
 protected:
  // The logs are globals and outlive each fixture object, so they are emptied before every test.
  Sequencer() {
    rows_read.clear();
    cursor_at_ticks.clear();
  }
  // Mono 8-bit output at 22,222 frames per second, the module loaded and its first row read.
  void start(const s3m::Module& module) {
    ASSERT_TRUE(init(sp::DEVICE_SB, 6));
    ASSERT_TRUE(load(module));
    // The observer goes in before start_song, because start_song itself reads row 0. After start
    // the log holds one row, and at speed 1 each tick adds one more.
    sp::set_row_observer(record_row);
    sp::start_song();
  }
  // Advances the song without mixing any sound, so sample positions change only where the
  // sequencer or the test sets them.
  static void ticks(int count) {
    for (int i = 0; i < count; ++i) sp::play_tick();
  }
};

// A note byte holds the octave in its high four bits and the semitone in its low four. Each octave
// up halves the period, and so does doubling c2spd: 0x40 gives 1712 at 8363 and 856 at 16726.
// Fractions are dropped: 0x91 is 1616 / 32 = 50.5, which gives 50.
TEST_F(Sequencer, NotePeriods) {
  sp::song.c2spd[0] = 8363;
  sp::song.c2spd[1] = 16726;
  sp::song.c2spd[2] = 0;     // cannot divide: plays at the standard rate
  // 27392 * 8363 / 1000 is about 229,079, so the period is held at 0xFFFF instead of wrapping.
  sp::song.c2spd[3] = 1000;  // octave 0 does not fit 16 bits: the lowest pitch
  const struct {
    uint8_t note, instrument;
    uint16_t period;
  } cases[] = {{0x40, 0, 1712}, {0x50, 0, 856},  {0x4B, 0, 907},    {0x30, 0, 3424}, {0x00, 0, 27392},
               {0x40, 1, 856},  {0x40, 2, 1712}, {0x00, 3, 0xFFFF}, {0x41, 0, 1616}, {0x91, 0, 50}};
  for (const auto& c : cases)
    EXPECT_EQ(sp::note_period(c.note, c.instrument), c.period) << std::hex << int(c.note) << " " << int(c.instrument);
}

TEST_F(Sequencer, RenderFramesSplitsAtTickBoundaries) {
  ASSERT_TRUE(init(sp::DEVICE_SB, 6));
  ASSERT_TRUE(load(small_module()));
  // Only four ticks happen in this test, far fewer than the 100 of the countdown, so the sequencer
  // changes nothing but the timing.
  sp::song.speed = sp::song.speed_countdown = 100;  // no row is read meanwhile
  sp::song.ticks_per_second = 50;
  sp::update_timing();
  // 22,222 / 50 = 444.4, cut to whole frames.
  EXPECT_EQ(sp::song.samples_per_tick, 444);
  // A tick already under way with 100 frames left puts the first boundary at 100 and the next ones
  // 444 apart, at 544 and 988. The fourth would be at 1432, so 432 frames remain after 1000.
  sp::song.samples_left = 100;
  sp::set_sequencer_observer(record_tick);
  sp::mix_cursor = 0;
  sp::render_frames(1000);
  EXPECT_EQ(cursor_at_ticks, (std::vector<uint16_t>{100, 544, 988}));
  EXPECT_EQ(sp::song.samples_left, 432);
  EXPECT_EQ(sp::mix_cursor, 1000);

  // A call ending exactly on a boundary leaves 0; the next call ticks before it mixes.
  cursor_at_ticks.clear();
  sp::render_frames(432);
  EXPECT_TRUE(cursor_at_ticks.empty());
  EXPECT_EQ(sp::song.samples_left, 0);
  sp::render_frames(10);
  EXPECT_EQ(cursor_at_ticks, (std::vector<uint16_t>{1432}));
  // The tick at 1432 sets a new count of 444, and the 10 frames mixed after it leave 434.
  EXPECT_EQ(sp::song.samples_left, 434);
}

TEST_F(Sequencer, RowsPatternsAndOrders) {
  s3m::Module module = small_module();
  module.initial_speed = 1;
  module.patterns.resize(3);
  // Entry numbers and pattern numbers differ here on purpose: entries 0, 2 and 3 play patterns 1,
  // 2 and 0, so a mix-up of the two shows in the log.
  module.orders = {1, s3m::ORDER_MARKER, 2, 0, s3m::ORDER_END};
  start(module);
  // At speed 1 every tick reads a row. Start reads one and the 193 ticks read the rest, 194 in
  // all, so the log ends two rows into the repeat.
  ticks(64 * 3 + 1);
  ASSERT_EQ(rows_read.size(), 64u * 3 + 2);
  EXPECT_EQ(rows_read[0], RowVisit(0, 0));
  EXPECT_EQ(rows_read[63], RowVisit(0, 63));
  EXPECT_EQ(rows_read[64], RowVisit(2, 0)) << "row 63 is followed by row 0 of the next pattern entry";
  EXPECT_EQ(rows_read[128], RowVisit(3, 0));
  EXPECT_EQ(rows_read[192], RowVisit(0, 0)) << "after the last entry the song wraps to the first";
  EXPECT_EQ(sp::song.pattern, sp::pattern_parapointer(1));
}

TEST_F(Sequencer, BreaksAndJumps) {
  struct Case {
    const char* what;
    std::vector<std::pair<char, uint8_t>> commands;  // on row 5, channels 0 and 1
    RowVisit next;
  };
  // The list built below has eight entries, 0 to 7, with the marker at 4 and the end mark at 7.
  // Entry 7 therefore still exists and wraps, while 0x20 is outside the list and leaves row 6 to
  // follow.
  const Case cases[] = {
      {"C goes to row 0 of the next entry whatever its info", {{'C', 0x32}}, {1, 0}},
      {"B 05h", {{'B', 5}}, {5, 0}},
      {"B to a marker takes the next pattern after it", {{'B', 4}}, {5, 0}},
      {"B past the end of the list wraps to its start", {{'B', 7}}, {0, 0}},
      {"B and C on one row act like B alone", {{'C', 0}, {'B', 3}}, {3, 0}},
      {"B to an entry the list does not have is ignored", {{'B', 0x20}}, {0, 6}},
  };
  for (const Case& c : cases) {
    sp::reset_player();
    rows_read.clear();
    s3m::Module module = small_module();
    module.initial_speed = 1;
    module.patterns.resize(2);
    // Command i goes on channel i. Both channels are enabled in small_module, which matters
    // because a command on a disabled channel has no effect.
    for (size_t i = 0; i < c.commands.size(); ++i)
      module.patterns[0].rows[5][i] = command_cell(c.commands[i].first, c.commands[i].second);
    module.orders = {0, 1, 1, 1, s3m::ORDER_MARKER, 1, 1, s3m::ORDER_END};
    start(module);
    // Start reads row 0, five ticks read rows 1 to 5, and the sixth reads the row the command
    // chose.
    ticks(6);
    ASSERT_EQ(rows_read.size(), 7u) << c.what;
    EXPECT_EQ(rows_read[5], RowVisit(0, 5)) << c.what;
    EXPECT_EQ(rows_read[6], c.next) << c.what;
  }
}

TEST_F(Sequencer, JumpLetsTheCurrentRowFinish) {
  s3m::Module module = small_module();
  module.initial_speed = 4;
  module.patterns.resize(2);
  // Only entry 3 names pattern 1, so the pattern check at the end proves that the jump changed the
  // pattern too.
  module.orders = {0, 0, 0, 1, s3m::ORDER_END};
  start(module);
  // With 4 ticks a row, tick 40 reads row 10 and tick 41 is inside it. The next row is due at tick
  // 44, three ticks after the jump is asked for.
  ticks(4 * 10 + 1);  // into row 10
  ASSERT_EQ(rows_read.back(), RowVisit(0, 10));
  sp::jump_to_order(3);
  ticks(2);
  EXPECT_EQ(rows_read.back(), RowVisit(0, 10)) << "row 10 runs to its end";
  ticks(1);
  EXPECT_EQ(rows_read.back(), RowVisit(3, 0));
  EXPECT_EQ(sp::song.pattern, sp::pattern_parapointer(1));
}

TEST_F(Sequencer, NoteStartsAndInstrumentChanges) {
  s3m::Module module = small_module();
  module.initial_speed = 1;
  module.samples.push_back(ramp_sample(300, false, 20));
  module.patterns[0].rows[0][0] = note_cell(s3m::note(4, 0));
  module.patterns[0].rows[1][0] = note_cell(s3m::NOTE_OFF, 0);
  module.patterns[0].rows[2][0] = note_cell(s3m::NO_NOTE, 2);  // no note, new instrument
  module.patterns[0].rows[3][0] = note_cell(s3m::note(5, 0), 0, s3m::command('G'), 0x20);
  start(module);
  EXPECT_EQ(sp::channels[0].active, 1);
  EXPECT_EQ(sp::channels[0].period, 1712);
  EXPECT_EQ(sp::channels[0].volume, 64);
  EXPECT_EQ(sp::channels[0].sample_length, 2000);
  EXPECT_EQ(sp::channels[0].loop_end, 2000);
  // A made-up position that a restarted note would overwrite. It lies beyond the second
  // instrument's 300 bytes, and the sequencer still keeps it when the instrument changes.
  sp::channels[0].position = 777;
  ticks(1);
  EXPECT_EQ(sp::channels[0].active, 0) << "note off";
  ticks(1);
  EXPECT_EQ(sp::channels[0].active, 1) << "an instrument alone wakes the channel";
  EXPECT_EQ(sp::channels[0].position, 777) << "at its old position";
  EXPECT_EQ(sp::channels[0].sample_length, 300);
  EXPECT_EQ(sp::channels[0].loop_end, 0);
  EXPECT_EQ(sp::channels[0].volume, 20);
  EXPECT_EQ(sp::channels[0].period, 1712);
  ticks(1);
  // Octave 5 is half of 1712. The check comes right after the row is read, and the sounding period
  // has not moved yet.
  EXPECT_EQ(sp::channels[0].target_period, 856) << "a G note sets only the target";
  EXPECT_EQ(sp::channels[0].position, 777);
  EXPECT_EQ(sp::channels[0].period, 1712);
}

TEST_F(Sequencer, VibratoEndsAtTheFirstRowWithoutIt) {
  s3m::Module module = small_module();
  module.initial_speed = 3;
  module.patterns[0].rows[0][0] = note_cell(s3m::note(4, 0), 1, s3m::command('H'), 0x48);
  start(module);
  // Taken after row 0 is read but before a tick bends the pitch, so it is the step that must come
  // back.
  uint32_t plain_step = sp::channels[0].step;
  // Ticks 1 and 2 fall inside row 0 at speed 3. Vibrato changes the step used for mixing, and the
  // period is still 1712 at the end.
  ticks(2);
  EXPECT_NE(sp::channels[0].step, plain_step);
  EXPECT_NE(sp::channels[0].vibrato_pos, 0);
  ticks(1);  // row 1, without H, is read
  EXPECT_EQ(sp::channels[0].step, plain_step);
  EXPECT_EQ(sp::channels[0].vibrato_pos, 0);
  EXPECT_EQ(sp::channels[0].period, 1712);
}

TEST_F(Sequencer, DisabledChannelsAreNotTicked) {
  s3m::Module module = small_module();
  module.channel_settings[1] = s3m::CHANNEL_OFF;
  module.channel_settings[2] = s3m::CHANNEL_LEFT;  // enabled, but after a disabled one
  module.patterns[0].rows[0][2] = note_cell(s3m::note(4, 0), 1, s3m::command('E'), 0x10);
  // If this command counted, the speed would become 2 and not stay at 6.
  module.patterns[0].rows[0][3] = command_cell('A', 0x02);  // not heard, so it steers nothing
  start(module);
  EXPECT_EQ(sp::song.speed, 6);
  // The count is the number of enabled channels, 0 and 2 here, and not the highest index plus one.
  // Channel 2 is therefore not below the count, which is why it gets no ticks.
  EXPECT_EQ(sp::song.channel_count, 2);
  EXPECT_EQ(sp::channels[2].period, 1712) << "the entry updates its record";
  // Four ticks stay inside row 0 at speed 6. The slide down of its E command would have changed
  // the period by now if the channel were ticked.
  ticks(4);
  EXPECT_EQ(sp::channels[2].period, 1712) << "but the channel is never ticked";
}

}  // namespace
}  // namespace player_test
