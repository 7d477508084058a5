// The load of PlayerLoad: header values, channel map, instrument loops, first order, and the
// modules it must refuse.
#include "player_fixture.h"
#include "show/player/player_state.h"

namespace player_test {
namespace {

// No test here calls init: a module can be loaded before an output is chosen.
class SongLoad : public PlayerFixture {};

TEST_F(SongLoad, MarkersBeforeTheFirstPatternAreSkipped) {
  s3m::Module module = small_module();
  module.patterns.resize(4);
  module.orders = {s3m::ORDER_MARKER, s3m::ORDER_MARKER, 3, s3m::ORDER_END};
  ASSERT_TRUE(load(module));
  // Entry 2 is the first with a pattern, and next_order already points to the one after it.
  EXPECT_EQ(sp::song.next_order, 3);
  EXPECT_EQ(sp::song.pattern, sp::pattern_parapointer(3));
  // Makes sure that the two patterns have different addresses, since otherwise the check above
  // could pass with the wrong pattern.
  EXPECT_NE(sp::song.pattern, sp::pattern_parapointer(0));
  // A packed S3M pattern begins with a two-byte length, and row data starts after it.
  EXPECT_EQ(sp::song.pattern_offset, 2);
  EXPECT_EQ(sp::song.row, 0);
}

TEST_F(SongLoad, OrderListWithoutPatternIsRefused) {
  // Both lists have a 0 behind the end mark. It would be a valid pattern number, but nothing after
  // the end mark counts.
  for (std::vector<uint8_t> orders : {std::vector<uint8_t>{s3m::ORDER_END, 0},
                                      std::vector<uint8_t>{s3m::ORDER_MARKER, s3m::ORDER_MARKER, s3m::ORDER_END, 0}}) {
    s3m::Module module = small_module();
    module.orders = orders;
    std::vector<uint8_t> image = s3m::write(module);
    EXPECT_FALSE(load(image));
    // The player call reports only success or failure through the carry flag. The loader is called
    // directly on the same image to learn the reason; load stores image_segment before its call,
    // so it is set even after a refusal.
    EXPECT_EQ(sp::load_module(image_segment, uint32_t(image.size()), pc().ram({image_segment, 0}, image.size())),
              sp::LoadError::NoPlayableOrder);
  }
}

TEST_F(SongLoad, ChannelMap) {
  struct Case {
    std::vector<uint8_t> settings;
    int count;
    std::vector<int> left, right;
  };
  // Settings 0 to 7 are left and 8 to 15 right, while a set high bit, as in 0xFF and 0x8F, turns
  // the channel off. In the second case the count is 2 although channel 2 is in use.
  const Case cases[] = {
      {{0x00, 0x08, 0x01, 0x09}, 4, {0, 2}, {1, 3}},
      {{0x00, 0xFF, 0x01}, 2, {0, 2}, {}},
      {{0x10, 0x07, 0x8F, 0x1F}, 3, {1}, {0, 3}},  // settings 16..31 count as right-hand
  };
  for (const Case& c : cases) {
    sp::reset_player();
    s3m::Module module = small_module();
    // Turns off the channels beyond the listed settings, so that they do not add to the count.
    module.channel_settings.fill(s3m::CHANNEL_OFF);
    std::copy(c.settings.begin(), c.settings.end(), module.channel_settings.begin());
    ASSERT_TRUE(load(module));
    EXPECT_EQ(sp::song.channel_count, c.count);
    for (int channel : c.left) EXPECT_EQ(sp::channels[channel].pan_left, 1) << channel;
    for (int channel : c.right) EXPECT_EQ(sp::channels[channel].pan_left, 0) << channel;
  }
}

TEST_F(SongLoad, UnloopedInstrumentLosesItsLoopFields) {
  s3m::Module module = small_module();
  module.samples.push_back(ramp_sample(500));
  std::vector<uint8_t> image = s3m::write(module);
  // Loop values in the header of the second instrument, whose loop flag is clear.
  uint32_t header = uint32_t(image[0x60 + 2 + 2] | (image[0x60 + 2 + 3] << 8)) * 16;
  // The loop start is at 0x14 and the loop end at 0x18 of an instrument header. They are patched
  // into the image because ramp_sample leaves both at 0 for an unlooped sample, and the test would
  // then prove nothing.
  image[header + 0x14] = 0x10;
  image[header + 0x18] = 0x20;
  ASSERT_TRUE(load(image));
  // The instrument pointers follow the 0x60-byte header and the two order bytes, so the first is
  // at 0x62. Each is a little-endian paragraph number, hence the factor of 16.
  uint32_t first_header = uint32_t(image[0x60 + 2] | (image[0x60 + 3] << 8)) * 16;
  machine::FarPtr base{image_segment, 0};
  // Read from DOS memory, because the loader clears the fields in the placed copy and the vector
  // here keeps its old values.
  EXPECT_EQ(pc().read16({base.segment, uint16_t(header + 0x14)}), 0);
  EXPECT_EQ(pc().read16({base.segment, uint16_t(header + 0x18)}), 0);
  EXPECT_EQ(pc().read16({base.segment, uint16_t(first_header + 0x18)}), 2000) << "a looped instrument keeps them";
  EXPECT_EQ(sp::song.c2spd[0], 8363);
}

TEST_F(SongLoad, TempoAndSpeed) {
  struct Case {
    uint8_t tempo, speed;
    uint16_t ticks_per_second, song_speed;
  };
  // Ticks per second are tempo * 2 / 5 with the fraction dropped: 32 gives 12.8, so 12, and 3
  // gives 1.2, so 1. Tempo 2 would give 0, so the default of 50 is used. Speed 0 likewise becomes
  // 6.
  const Case cases[] = {
      {125, 6, 50, 6},    {150, 3, 60, 3}, {32, 1, 12, 1},
      {255, 31, 102, 31}, {3, 6, 1, 6},  // the slowest tick rate the player accepts
      {2, 0, 50, 6},                     // no usable tempo or speed: the format's defaults
  };
  for (const Case& c : cases) {
    s3m::Module module = small_module();
    module.initial_tempo = c.tempo;
    module.initial_speed = c.speed;
    // There is no reset between cases, so each load must replace the tempo and speed of the one
    // before.
    ASSERT_TRUE(load(module));
    EXPECT_EQ(sp::song.ticks_per_second, c.ticks_per_second) << int(c.tempo);
    EXPECT_EQ(sp::song.speed, c.song_speed) << int(c.speed);
  }
}

TEST_F(SongLoad, ImagesTooShortForTheirTablesAreRefused) {
  std::vector<uint8_t> image = s3m::write(small_module());
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    sp::LoadError error;
  };
  // 0x50 bytes end before the order list, which starts at 0x60.
  std::vector<uint8_t> header_only(image.begin(), image.begin() + 0x50);
  std::vector<uint8_t> huge_order_count = image;
  // The order count is the little-endian word at 0x20, here 65,535 one-byte entries, far more than
  // the image holds.
  huge_order_count[0x20] = 0xFF, huge_order_count[0x21] = 0xFF;
  std::vector<uint8_t> huge_pattern_count = image;
  // The pattern count at 0x24 becomes 32,767. With two bytes a pointer, the table would need
  // 65,534 bytes.
  huge_pattern_count[0x24] = 0xFF, huge_pattern_count[0x25] = 0x7F;
  const Case cases[] = {
      {"header cut short", header_only, sp::LoadError::ImageTooSmall},
      {"order count past the file", huge_order_count, sp::LoadError::TablesOutsideImage},
      {"pattern count past the file", huge_pattern_count, sp::LoadError::TablesOutsideImage},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(load(c.image)) << c.what;
    EXPECT_EQ(sp::load_module(image_segment, uint32_t(c.image.size()), pc().ram({image_segment, 0}, c.image.size())),
              c.error)
        << c.what;
    EXPECT_STRNE(sp::load_error_text(c.error), "");
  }
}

}  // namespace
}  // namespace player_test
