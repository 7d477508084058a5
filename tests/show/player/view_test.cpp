// The view a front end reads of the player: what it says against the player's own records as a
// short song plays, the channels' levels, and a song measured ahead on a record of its own while
// another plays, which must leave the playing song as it would have been.
#include "show/player/view.h"

#include <vector>

#include "player_fixture.h"
#include "show/player/player_state.h"

namespace player_test {
namespace {

struct RowVisit {
  uint16_t order = 0;
  uint8_t row = 0;
};
RowVisit last_row;
uint64_t ticks_seen = 0;
std::vector<sp::PlayerView> views;  // one a tick, from the song's start
void (*at_tick)(uint64_t tick) = nullptr;

void record_row(uint16_t order, uint8_t row) { last_row = {order, row}; }
void record_view(sp::SequencerEvent event) {
  if (event == sp::SequencerEvent::TickDone) ++ticks_seen;
  views.push_back(sp::player_view(sp::Levels::Measure));
  if (at_tick) at_tick(ticks_seen);
}

constexpr uint8_t C4 = s3m::note(4, 0);

// Two channels, speed 2, patterns played out of their order; notes, a volume slide, a
// portamento and a tempo change, so that every field of the view moves.
s3m::Module short_song() {
  s3m::Module module = small_module();
  module.initial_speed = 2;
  module.samples.push_back(ramp_sample(3000, false, 50));
  module.patterns.resize(2);
  module.patterns[1].rows[0][0] = note_cell(C4, 1, s3m::command('D'), 0x02);
  module.patterns[1].rows[0][1] = note_cell(s3m::note(5, 4), 2, s3m::command('E'), 0x03);
  module.patterns[1].rows[3][1] = command_cell('T', 0x60);
  module.patterns[0].rows[2][0] = note_cell(s3m::note(3, 7), 2);
  module.orders = {1, s3m::ORDER_MARKER, 0, s3m::ORDER_END};
  return module;
}

class View : public PlayerFixture {
 protected:
  View() {
    last_row = {};
    ticks_seen = 0;
    views.clear();
    at_tick = nullptr;
  }
  ~View() override { at_tick = nullptr; }

  // Stereo 8-bit output; the module loaded, watched, and started with its first turn of the ring.
  void start(const s3m::Module& module) {
    ASSERT_TRUE(init(sp::DEVICE_SBPRO | sp::DEVICE_STEREO_BIT, 6));
    ASSERT_TRUE(load(module));
    sp::set_row_observer(record_row);
    sp::set_sequencer_observer(record_view);
    ASSERT_TRUE(call(sp::PlayerFunction::Start));
  }
  // Mixes `turns` more turns of the ring, the song ticking as it goes.
  static void play(int turns) {
    for (int i = 0; i < turns; ++i) sp::mix_region(0, sp::RING_BYTES);
  }
};

TEST_F(View, SaysWhatThePlayerHolds) {
  s3m::Module module = short_song();
  at_tick = [](uint64_t tick) {
    sp::PlayerView view = sp::player_view();
    EXPECT_EQ(view.ticks, tick);
    EXPECT_EQ(view.order, last_row.order) << "tick " << tick;
    EXPECT_EQ(view.row, last_row.row) << "tick " << tick;
    EXPECT_EQ(view.next_order, sp::song.next_order);
    EXPECT_EQ(view.next_row, sp::song.row);
    EXPECT_EQ(view.speed, sp::song.speed);
    EXPECT_EQ(view.speed_countdown, sp::song.speed_countdown);
    EXPECT_EQ(view.ticks_per_second, sp::song.ticks_per_second);
    EXPECT_EQ(view.tick_frames, sp::song.samples_left) << "a tick begins";
    ASSERT_EQ(view.channel_count, 2);
    for (int c = 0; c < 2; ++c) {
      const sp::ChannelState& channel = sp::channels[c];
      const sp::ChannelView& seen = view.channels[c];
      EXPECT_EQ(seen.period, channel.period) << "tick " << tick << " channel " << c;
      EXPECT_EQ(seen.volume, channel.volume) << "tick " << tick << " channel " << c;
      EXPECT_EQ(seen.instrument, channel.instrument) << "tick " << tick << " channel " << c;
      EXPECT_EQ(seen.position, channel.position) << "tick " << tick << " channel " << c;
      EXPECT_EQ(seen.active, channel.active != 0) << "tick " << tick << " channel " << c;
      EXPECT_EQ(seen.level, 0) << "levels are measured only when asked for";
    }
  };
  start(module);
  play(40);
  ASSERT_GT(views.size(), 130u) << "the song runs into its second pattern";

  sp::SongView song = sp::song_view();
  EXPECT_EQ(song.orders, module.orders);
  EXPECT_EQ(song.channel_count, 2);
  EXPECT_TRUE(song.stereo);
  EXPECT_EQ(song.mix_rate, sp::mix_rate);
  // The rows came from entries 0 and 2, patterns 1 and 0, and the view named each.
  bool entries[2] = {};
  bool moved = false;
  for (const sp::PlayerView& view : views) {
    ASSERT_TRUE(view.order == 0 || view.order == 2) << view.order;
    EXPECT_EQ(view.pattern, module.orders[view.order]);
    entries[view.order / 2] = true;
    moved = moved || (view.channels[1].position > 0 && view.channels[0].volume != 40 && view.ticks_per_second != 50);
  }
  EXPECT_TRUE(entries[0] && entries[1]);
  EXPECT_TRUE(moved) << "positions, volumes and the tempo all changed somewhere";
}

TEST_F(View, LevelsFollowTheVolumeOnADecibelScale) {
  s3m::Module module = small_module();
  module.samples[0] = ramp_sample(2000, true, 64);
  module.patterns[0].rows[0][0] = note_cell(C4, 1);  // volume 64
  s3m::Cell quieter = note_cell(C4, 1);
  quieter.volume = 16;
  module.patterns[0].rows[0][1] = quieter;
  ASSERT_TRUE(init(sp::DEVICE_SB, 6));
  ASSERT_TRUE(load(module));
  sp::start_song();
  sp::PlayerView view = sp::player_view(sp::Levels::Measure);
  EXPECT_FLOAT_EQ(view.channels[0].level, 1) << "the ramp reaches full scale";
  // A quarter of the volume is 12 dB down on a 36 dB meter.
  EXPECT_NEAR(view.channels[0].level - view.channels[1].level, 12.04 / 36, 0.001);
  sp::channels[1].active = 0;
  EXPECT_EQ(sp::player_view(sp::Levels::Measure).channels[1].level, 0) << "a stopped channel is silent";
}

// A song that repeats after 3 rows of 5 ticks at tempo 125, for the measurements below.
s3m::Module looping_song() {
  s3m::Module module = small_module();
  module.initial_speed = 5;
  module.patterns[0].rows[0][0] = note_cell(C4, 1);
  module.patterns[0].rows[2][0] = command_cell('B', 0);
  return module;
}

sp::SongLength measured_during_play;

TEST_F(View, MeasuringASongWhileAnotherPlaysLeavesThePlayingOneAlone) {
  sp::SongLength alone = sp::measure_song_length(s3m::write(looping_song()), 22222, false);
  ASSERT_TRUE(alone.known);
  EXPECT_NEAR(alone.seconds, 3 * 5 / 50.0, 0.001);

  start(short_song());
  play(40);
  std::vector<sp::PlayerView> undisturbed = views;
  std::vector<uint8_t> undisturbed_ring(sp::mix_buffers.output_ring, sp::mix_buffers.output_ring + sp::RING_BYTES);

  // Again, measuring the other song in the middle of a tick, from the sequencer's own hook.
  sp::reset_player();
  views.clear();
  ticks_seen = 0;
  at_tick = [](uint64_t tick) {
    if (tick == 60) measured_during_play = sp::measure_song_length(s3m::write(looping_song()), 22222, false);
  };
  start(short_song());
  play(40);
  ASSERT_EQ(views.size(), undisturbed.size()) << "the hooks stayed with the playing song";
  for (size_t i = 0; i < views.size(); ++i) EXPECT_TRUE(views[i] == undisturbed[i]) << "view " << i;
  EXPECT_EQ(std::vector<uint8_t>(sp::mix_buffers.output_ring, sp::mix_buffers.output_ring + sp::RING_BYTES),
            undisturbed_ring);
  EXPECT_TRUE(measured_during_play.known);
  EXPECT_EQ(measured_during_play.seconds, alone.seconds);
}

}  // namespace
}  // namespace player_test
