// A song far longer than the run ahead looks: said to be at least as long as it looked.
#include <string>

#include "song_length_fixture.h"

namespace play_test {
namespace {

TEST_F(SongLength, ASongLongerThanTheRunAheadGoesIsSaidToBeAtLeastThatLong) {
  // Four channels of pattern delays make every row 65,535 ticks: 4,194,240 ticks a pattern, and
  // three patterns before the song repeats.
  s3m::Module module = one_channel_module(255);
  module.channel_settings.fill(s3m::CHANNEL_LEFT);
  module.patterns.resize(3);
  module.orders = {0, 1, 2, s3m::ORDER_END};
  for (s3m::Pattern& pattern : module.patterns)
    for (auto& row : pattern.rows)
      for (size_t c = 0; c < 4; ++c) row[c] = cell(s3m::NO_NOTE, s3m::NO_VOLUME, 'S', 0xEF);
  host::SongLength length = measure(module);
  ASSERT_TRUE(length.playable);
  EXPECT_FALSE(length.known);
  EXPECT_GT(length.seconds, 50 * 3600);
  host::PlayOptions options;
  options.headless_cap_seconds = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(play(s3m::write(module), options).status, 0);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("the song runs more than " + host::clock_text(length.seconds) + " before it repeats"),
            std::string::npos)
      << said;
}

}  // namespace
}  // namespace play_test
