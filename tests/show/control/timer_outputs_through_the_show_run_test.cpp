// The timer-driven outputs through the whole show: the printer-port converter, the PC speaker and
// the FM chip hold the timer at their sample rate, and the show's 70 Hz service rides on their
// per-sample service. The music must sound all through, at the Sound Blaster Pro's pace of rows
// (but for the sample timer's whole divisor), and the scenes must come at the same show times.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <filesystem>

#include "machine/vga.h"
#include "show/control/run_show.h"
#include "show/player/api.h"
#include "show/player/sequencer.h"
#include "show/setup/sound_config.h"
#include "support/test_pc.h"
#include "support/wav_file.h"

using testing_support::TestPc;

namespace {

constexpr double WHOLE_SHOW_SECONDS = 120;
constexpr double SHOT_SECONDS[] = {10, 30, 50, 80};
constexpr double PIT_CLOCK_HZ = 1193182;
constexpr double SAMPLE_TIMER_DIVIDEND = 1193317;

// What the screen shows, coarsely: the display mode and the share of pixels in each of 64
// colour boxes.
struct Picture {
  machine::Vga::Mode mode;
  std::array<double, 64> colours{};
};

// The share of the two pictures' colours they have in common (1: the same colours).
double common_colours(const Picture& a, const Picture& b) {
  double common = 0;
  for (size_t i = 0; i < a.colours.size(); ++i) common += std::min(a.colours[i], b.colours[i]);
  return common;
}

Picture picture_of(const machine::Vga& vga) {
  machine::Frame frame = vga.scan_out();
  Picture picture{vga.mode()};
  size_t pixels = frame.rgb.size() / 3;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = &frame.rgb[3 * i];
    picture.colours[(p[0] >> 6) << 4 | (p[1] >> 6) << 2 | (p[2] >> 6)] += 1.0 / double(pixels);
  }
  return picture;
}

std::vector<double>* row_times = nullptr;
TestPc* running = nullptr;
void record_row(uint16_t, uint8_t) { row_times->push_back(running->seconds()); }

struct Show {
  std::vector<double> rows;  // when each row was read
  testing_support::Sound sound;
  std::vector<Picture> pictures;  // at SHOT_SECONDS
};

Show whole_show(const std::vector<uint8_t>& config) {
  TestPc t;
  t.directory.link_show_data();
  t.directory.write(show::CONFIG_FILE_NAME, config);
  Show show;
  t.machine.vga->on_retrace = [&] {
    testing_support::Sound more = testing_support::take_sound(t.machine);
    show.sound.left.insert(show.sound.left.end(), more.left.begin(), more.left.end());
    show.sound.right.insert(show.sound.right.end(), more.right.begin(), more.right.end());
  };
  std::deque<machine::ScheduledCall> shots;
  for (double seconds : SHOT_SECONDS)
    shots.emplace_back(t.machine.clock, [&] { show.pictures.push_back(picture_of(*t.machine.vga)); })
        .schedule(machine::from_seconds(seconds));
  t.machine.power_off_at(machine::from_seconds(WHOLE_SHOW_SECONDS));
  show::player::reset_player();
  row_times = &show.rows;
  running = &t;
  show::player::set_row_observer(record_row);
  t.run([] { show::run_show(); });
  show::player::set_row_observer(nullptr);
  return show;
}

// Rows read per second from 5 s into the show to its end.
double rows_per_second(const std::vector<double>& rows) {
  auto first = std::lower_bound(rows.begin(), rows.end(), 5.0);
  if (rows.end() - first < 2) return 0;
  return double(rows.end() - first - 1) / (rows.back() - *first);
}

// One test per output, each against its own run on the Pro, so that they can run side by side.
class TimerOutputThroughTheShow : public testing::TestWithParam<uint8_t> {};

TEST_P(TimerOutputThroughTheShow, MusicAllThroughAtTheProsPaceAndTheScenesOnTime) {
  const uint8_t device = GetParam();
  // Rate code 0Eh (38,461 Hz): the timer's divisor 31 plays it 0.08 % fast.
  const uint8_t rate_code = 0x0E;
  Show pro = whole_show({0x01, 0xC2, rate_code, 0x07, 0x20, 0x02});
  ASSERT_EQ(pro.pictures.size(), std::size(SHOT_SECONDS));
  // The measures tell the four scenes apart, or the comparisons below would prove nothing.
  for (size_t i = 0; i < pro.pictures.size(); ++i)
    for (size_t j = i + 1; j < pro.pictures.size(); ++j)
      EXPECT_TRUE(pro.pictures[i].mode != pro.pictures[j].mode ||
                  common_colours(pro.pictures[i], pro.pictures[j]) < 0.6)
          << SHOT_SECONDS[i] << " s and " << SHOT_SECONDS[j] << " s";
  const double pro_pace = rows_per_second(pro.rows);
  ASSERT_GT(pro_pace, 1);
  const double rate_hz = show::player::MIX_RATES[rate_code].rate_hz;
  const double timer_factor = PIT_CLOCK_HZ / std::floor(SAMPLE_TIMER_DIVIDEND / rate_hz) / rate_hz;

  Show show = whole_show({0x01, device, rate_code, 0x07, 0x20, 0x02});
  double start = testing_support::sound_start_seconds(show.sound, 0);
  ASSERT_GT(start, 0);
  EXPECT_LT(start, 2);
  EXPECT_GT(testing_support::quietest_window_db(show.sound, start, WHOLE_SHOW_SECONDS - 1, 5), -40);
  // The pace within three rows of the thousand the show reads (0.3 %).
  EXPECT_NEAR(rows_per_second(show.rows) / pro_pace, timer_factor, 0.003);
  ASSERT_EQ(show.pictures.size(), std::size(SHOT_SECONDS));
  for (size_t i = 0; i < std::size(SHOT_SECONDS); ++i) {
    EXPECT_EQ(show.pictures[i].mode, pro.pictures[i].mode) << "at " << SHOT_SECONDS[i] << " s";
    EXPECT_GT(common_colours(show.pictures[i], pro.pictures[i]), 0.6) << "at " << SHOT_SECONDS[i] << " s";
  }
}

std::string output_test_name(const testing::TestParamInfo<uint8_t>& info) {
  const std::string names[] = {"PrinterPortConverter", "PcSpeaker", "FmChip"};
  return names[info.param - 3];
}

INSTANTIATE_TEST_SUITE_P(TimerOutputs, TimerOutputThroughTheShow, testing::Values(0x03, 0x04, 0x05), output_test_name);

}  // namespace
