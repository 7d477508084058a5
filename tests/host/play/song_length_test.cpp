// The song's length, found before it plays by running the sequencer ahead: the same as where
// the played song stops, and the cap on headless renders.
#include "host/play/song_length.h"

#include <chrono>

#include "song_length_fixture.h"

namespace play_test {
namespace {

// Tempo 3 (one tick a second) and speed 255, with a pattern delay of 15 on rows 0 to 15: 16 rows
// of 4,080 ticks and 48 of 255, 77,520 seconds (21:32:00) before the song repeats.
s3m::Module hours_long_module() {
  s3m::Module module = one_channel_module(255);
  module.initial_tempo = 3;
  for (int row = 0; row < 16; ++row)
    module.patterns[0].rows[size_t(row)][0] = cell(s3m::NO_NOTE, s3m::NO_VOLUME, 'S', 0xEF);
  module.patterns[0].rows[0][0] = cell(s3m::note(4, 0), 40, 'S', 0xEF);
  return module;
}

// Two orders whose second breaks back to the first: the song repeats after 64 + 2 rows.
s3m::Module jumping_module() {
  s3m::Module module = one_channel_module();
  module.patterns.resize(2);
  module.patterns[0].rows[0][0] = cell(s3m::note(4, 0), 40);
  module.patterns[1].rows[1][0] = cell(s3m::NO_NOTE, s3m::NO_VOLUME, 'B', 0);
  module.orders = {0, 1, s3m::ORDER_END};
  return module;
}

TEST_F(SongLength, IsWhereThePlayedSongStops) {
  struct Case {
    host::PlayDevice device;
    double tolerance;  // the UltraSound ticks in whole 80-microsecond counts, the others in frames
  };
  for (const Case& c : {Case{host::PlayDevice::SbPro, 0.001}, Case{host::PlayDevice::Sb, 0.001},
                        Case{host::PlayDevice::Lpt, 0.003}, Case{host::PlayDevice::Gus, 0.01}}) {
    host::PlayOptions options;
    options.device = c.device;
    host::SongLength length = measure(jumping_module(), options);
    ASSERT_TRUE(length.known);
    EXPECT_EQ(length.repeat_order, 0);
    EXPECT_EQ(length.repeat_row, 0);
    // 66 rows of 3 ticks at 50 ticks a second.
    EXPECT_NEAR(length.seconds, 66 * 3 / 50.0, 0.02) << host::device_name(c.device);
    EXPECT_NEAR(rendered_seconds(jumping_module(), options) / length.seconds, 1.0, c.tolerance)
        << host::device_name(c.device);
  }
}

TEST_F(SongLength, HoursOfPatternDelaysAreKnownBeforeAndCappedHeadless) {
  auto started = std::chrono::steady_clock::now();
  host::SongLength length = measure(hours_long_module());
  double measuring_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  RecordProperty("measuring_seconds", std::to_string(measuring_seconds));
  ASSERT_TRUE(length.known);
  EXPECT_DOUBLE_EQ(length.seconds, 77520);
  EXPECT_EQ(host::clock_text(length.seconds), "21:32:00");

  // Without --seconds a headless render stops at the cap, and says so before it starts.
  host::PlayOptions options;
  options.headless_cap_seconds = 2;
  testing::internal::CaptureStderr();
  double seconds = rendered_seconds(hours_long_module(), options);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NEAR(seconds, 2, 0.01);
  EXPECT_NE(said.find("song.s3m: the song runs 21:32:00 before it repeats; a headless render without --seconds "
                      "stops at 0:02\n"),
            std::string::npos)
      << said;
  // --seconds goes past it.
  options.seconds = 3;
  EXPECT_NEAR(rendered_seconds(hours_long_module(), options), 3, 0.01);
}

}  // namespace
}  // namespace play_test
