// The two frame-stream players on small made-up streams: the expansion rules as display memory
// and the VGA show them, the palettes, and which frame is on screen at each retrace.
#include "show/display/frame_streams.h"

#include <gtest/gtest.h>

#include <map>

#include "show/display/vga_primitives.h"
#include "show/xms/xms_store.h"
#include "stream_screens.h"

using streams_test::Screen;
using streams_test::ScreenRecorder;
using testing_support::TestPc;

namespace {

constexpr int NIBBLE_BLOCK = 8000;
constexpr int CLIP_BLOCK = 6912;
constexpr int BLACK = -1;  // a screen that is all zero
constexpr int UNKNOWN = -2;

std::vector<uint8_t> nibble_stream_with(const std::vector<std::vector<uint8_t>>& first_frames) {
  std::vector<uint8_t> file(129 * NIBBLE_BLOCK);
  for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i * 37 + i / NIBBLE_BLOCK);
  for (size_t n = 0; n < first_frames.size(); ++n)
    std::copy(first_frames[n].begin(), first_frames[n].end(), file.begin() + long(n) * NIBBLE_BLOCK);
  return file;
}

// Clip frame n: grey levels, with the frame number in the first two pixels.
std::vector<uint8_t> clip_stream() {
  std::vector<uint8_t> file(329 * CLIP_BLOCK);
  for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t((i * 3 + i / 96) % 64);
  for (size_t n = 0; n < 329; ++n) {
    file[n * CLIP_BLOCK] = uint8_t(n % 64);
    file[n * CLIP_BLOCK + 1] = uint8_t(n / 64);
  }
  return file;
}

std::vector<int> frame_numbers(const std::vector<Screen>& screens, const std::vector<uint8_t>& file, int frames,
                               Screen (*expand)(const uint8_t*)) {
  std::map<std::string, int> known;
  int block_bytes = int(file.size()) / (file.size() == 129 * NIBBLE_BLOCK ? 129 : 329);
  for (int n = 0; n < frames; ++n) known.emplace(streams_test::key(expand(&file[size_t(n * block_bytes)])), n);
  std::vector<int> numbers;
  for (const Screen& screen : screens) {
    if (std::all_of(screen.begin(), screen.end(), [](uint8_t b) { return b == 0; })) {
      numbers.push_back(BLACK);
      continue;
    }
    auto found = known.find(streams_test::key(screen));
    numbers.push_back(found == known.end() ? UNKNOWN : found->second);
  }
  return numbers;
}

}  // namespace

TEST(NibbleStream, ExpandsPixelsAndShowsThemOnFourScanLines) {
  TestPc t;
  std::vector<uint8_t> zero_f_then_zero(NIBBLE_BLOCK, 0);
  zero_f_then_zero[0] = 0x0F;
  std::vector<uint8_t> all_ff(NIBBLE_BLOCK, 0xFF);
  std::vector<uint8_t> all_zero(NIBBLE_BLOCK, 0);
  t.directory.write("korvadin.001", nibble_stream_with({zero_f_then_zero, all_ff, all_zero}));
  ScreenRecorder recorder(t, 4);  // the screen before frame 0, then frames 0, 1 and 2
  t.run([&] {
    show::xms_load_stream(show::NIBBLE_STREAM_FILE);
    recorder.watching = true;
    show::play_nibble_stream();
  });
  ASSERT_EQ(recorder.screens.size(), 4u);

  const Screen& first = recorder.screens[1];
  EXPECT_EQ(std::vector<int>(first.begin(), first.begin() + 6), (std::vector<int>{30, 15, 0, 0, 0, 0}));
  EXPECT_TRUE(std::all_of(first.begin() + 4, first.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(recorder.screens[2].begin(), recorder.screens[2].end(), [](uint8_t b) { return b == 30; }));
  EXPECT_TRUE(std::all_of(recorder.screens[3].begin(), recorder.screens[3].end(), [](uint8_t b) { return b == 0; }));

  // Mode 13h, four scan lines per row, and the blue-to-white palette.
  machine::Vga& vga = *t.machine.vga;
  EXPECT_EQ(vga.mode(), machine::Vga::Mode::Chained256);
  EXPECT_EQ(vga.crtc(0x09), 0x03);
  auto dac = [&](int entry) {
    return std::vector<int>{vga.dac()[size_t(entry * 3)], vga.dac()[size_t(entry * 3 + 1)],
                            vga.dac()[size_t(entry * 3 + 2)]};
  };
  EXPECT_EQ(dac(0), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(dac(7), (std::vector<int>{12, 21, 31}));
  EXPECT_EQ(dac(15), (std::vector<int>{25, 36, 42}));
  EXPECT_EQ(dac(30), (std::vector<int>{60, 62, 62}));
  EXPECT_EQ(dac(31), (std::vector<int>{63, 63, 63}));
  EXPECT_EQ(dac(255), (std::vector<int>{63, 63, 63}));
}

TEST(NibbleStream, ScannedOutRowsAreFourLinesTall) {
  TestPc t;
  // Frame 0: stripes one row tall, alternately 0 and FFh bytes.
  std::vector<uint8_t> stripes(NIBBLE_BLOCK);
  for (int i = 0; i < NIBBLE_BLOCK; ++i) stripes[size_t(i)] = (i / 80) % 2 ? 0xFF : 0x00;
  t.directory.write("korvadin.001", nibble_stream_with({stripes}));
  ScreenRecorder recorder(t, 2);
  t.run([&] {
    show::xms_load_stream(show::NIBBLE_STREAM_FILE);
    recorder.watching = true;
    show::play_nibble_stream();
  });
  const machine::Frame& frame = recorder.last_frame;
  ASSERT_EQ(frame.height, 400);
  auto line = [&](int y) {
    return std::vector<uint8_t>(frame.rgb.begin() + long(y) * 320 * 3, frame.rgb.begin() + long(y + 1) * 320 * 3);
  };
  std::vector<uint8_t> black(320 * 3, 0);
  for (int y = 0; y < 400; ++y) {
    bool bright_row = (y / 4) % 2 == 1;
    // Column 319 of a dark row mixes in the next row's first (bright) pixel; leave it out.
    std::vector<uint8_t> l = line(y);
    if (bright_row) {
      EXPECT_GT(l[0], 200) << "scan line " << y;
      EXPECT_EQ(l, line(y - y % 4)) << "scan line " << y;
    } else {
      EXPECT_TRUE(std::equal(l.begin(), l.end() - 3, black.begin())) << "scan line " << y;
    }
  }
}

TEST(Clip, ExpandsRowsIntoTheMiddleOfAClearedScreen) {
  TestPc t;
  std::vector<uint8_t> file = clip_stream();
  uint8_t* frame = &file[5 * CLIP_BLOCK];
  for (int r = 0; r < 72; ++r) {
    for (int x = 0; x < 96; ++x) {
      uint8_t value = x % 2 ? 20 : 10;
      if (r == 1 && x % 2) value = 21;    // an odd sum rounds down
      if (x > 92 || r >= 70) value = 63;  // never shown
      frame[r * 96 + x] = value;
    }
  }
  t.directory.write("korvadin.002", file);
  ScreenRecorder recorder(t);
  t.run([&] {
    show::xms_load_stream(show::CLIP_STREAM_FILE);
    show::set_video_mode(show::MODE_CHAINED256);
    machine::pc().fill(machine::FarPtr{0xA000, 0}, 0x77, 64000);  // whatever the last scene left
    recorder.watching = true;
    show::play_clip({5, 6, 1});
    show::wait_retraces(10);
  });
  ASSERT_EQ(recorder.screens.size(), 20u);
  const Screen& screen = recorder.screens.back();
  std::vector<uint8_t> row0(screen.begin() + 15 * 320 + 64, screen.begin() + 15 * 320 + 64 + 8);
  std::vector<uint8_t> row1(screen.begin() + 16 * 320 + 64, screen.begin() + 16 * 320 + 64 + 8);
  EXPECT_EQ(row0, (std::vector<uint8_t>{10, 15, 20, 15, 10, 15, 20, 15}));
  EXPECT_EQ(row1, (std::vector<uint8_t>{10, 15, 21, 15, 10, 15, 21, 15}));
  // Pixel 91 (20) and the in-between with pixel 92 (10); pixels 93..95 play no part.
  EXPECT_EQ(screen[15 * 320 + 64 + 182], 20);
  EXPECT_EQ(screen[15 * 320 + 64 + 183], 15);
  EXPECT_EQ(screen, streams_test::clip_screen(frame));
  // Outside rows 15..84 and columns 64..247 the clear left black.
  EXPECT_EQ(screen[14 * 320 + 100], 0);
  EXPECT_EQ(screen[85 * 320 + 100], 0);
  EXPECT_EQ(screen[50 * 320 + 63], 0);
  EXPECT_EQ(screen[50 * 320 + 248], 0);
  for (int i = 0; i < 64; ++i) {
    const uint8_t* entry = &t.machine.vga->dac()[size_t(i * 3)];
    EXPECT_TRUE(entry[0] == i && entry[1] == i && entry[2] == i) << "grey level " << i;
  }
  EXPECT_EQ(t.machine.vga->dac()[64 * 3], 0);
  EXPECT_EQ(t.machine.vga->crtc(0x09), 0x03);
}

TEST(Clip, EachFrameStaysTenRetracesAndEachCallStartsBlack) {
  TestPc t;
  std::vector<uint8_t> file = clip_stream();
  t.directory.write("korvadin.002", file);
  ScreenRecorder recorder(t);
  t.run([&] {
    show::xms_load_stream(show::CLIP_STREAM_FILE);
    show::set_video_mode(show::MODE_CHAINED256);
    recorder.watching = true;
    show::play_clip({10, 4, -2});  // 10, 8, 6: the end frame is compared after each step
    show::play_clip({327, 329, 1});
    show::wait_retraces(10);
  });
  auto shown = streams_test::runs(frame_numbers(recorder.screens, file, 329, streams_test::clip_screen));
  // A call's last frame is drawn just before the next call clears the screen, so it is scanned
  // out at most once.
  auto frame_six = std::find_if(shown.begin(), shown.end(), [](auto& run) { return run.first == 6; });
  if (frame_six != shown.end()) {
    EXPECT_EQ(frame_six->second, 1);
    shown.erase(frame_six);
  }
  std::vector<std::pair<int, int>> expected{{BLACK, 10}, {10, 10}, {8, 10}, {BLACK, 10}, {327, 10}, {328, 10}};
  EXPECT_EQ(shown, expected);
}
