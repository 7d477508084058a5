// The generated stream files: their layout, the loops they promise, and how the players show
// them (every screen compared with the frame worked out from the file).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "show/display/frame_streams.h"
#include "show/display/vga_primitives.h"
#include "show/xms/xms_store.h"
#include "stream_screens.h"

using streams_test::Screen;
using streams_test::ScreenRecorder;
using testing_support::ScratchDirectory;
using testing_support::TestPc;

namespace {

// Checks the two stream files first as raw data, then through playback. The raw tests cut a file
// into fixed-size blocks and compare neighbouring blocks, so that a loop's seam can be judged
// against ordinary frame steps. The playback tests run a player inside a TestPc while a
// ScreenRecorder copies the display at each retrace. identify then turns every copied screen back
// into a block number by matching it against the expanded blocks, and the number list is compared
// with the expected order. Recording is switched on only after the file is loaded.
constexpr size_t NIBBLE_BLOCK = 8000;
// Rows are 96 bytes apart. clip_screen reads 70 of them, 6720 bytes, so the last 192 bytes of a
// block never take part in a screen comparison.
constexpr size_t CLIP_BLOCK = 6912;
constexpr int BLACK = -1;

// A file that cannot be opened gives an empty vector rather than an error, which is why the layout
// tests assert the size before they index into it.
std::vector<uint8_t> data_file(const std::string& name) {
  std::ifstream in(std::string(KORVADIN_DATA_DIR) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The low nibble is the left pixel: a byte 0x3A gives 10, then 3. nibble_screen unpacks in the
// same order.
std::vector<uint8_t> nibble_levels(const std::vector<uint8_t>& file, int frame) {
  std::vector<uint8_t> levels;
  for (size_t i = 0; i < NIBBLE_BLOCK; ++i) {
    uint8_t b = file[size_t(frame) * NIBBLE_BLOCK + i];
    levels.push_back(b & 0x0F);
    levels.push_back(b >> 4);
  }
  return levels;
}

std::vector<uint8_t> clip_levels(const std::vector<uint8_t>& file, int frame) {
  return std::vector<uint8_t>(file.begin() + long(size_t(frame) * CLIP_BLOCK),
                              file.begin() + long(size_t(frame + 1) * CLIP_BLOCK));
}

// b must be at least as long as a. For {0, 15} and {3, 12} the result is (3 + 3) / 2 = 3.
double mean_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / double(a.size());
}

machine::MachineConfig in_data_directory() {
  machine::MachineConfig config;
  config.dos_directory = KORVADIN_DATA_DIR;
  return config;
}

// Which frame of the file each screen shows (BLACK for an empty screen, -2 for none).
std::vector<int> identify(const std::vector<Screen>& screens, const std::vector<uint8_t>& file, size_t block_bytes,
                          Screen (*expand)(const uint8_t*)) {
  // emplace keeps the first number for equal screens, so block 128 of the animation, a copy of
  // block 0, is reported as 0.
  std::map<std::string, int> known;
  for (size_t n = 0; n * block_bytes < file.size(); ++n)
    known.emplace(streams_test::key(expand(&file[n * block_bytes])), int(n));
  std::vector<int> numbers;
  for (const Screen& screen : screens) {
    bool black = std::all_of(screen.begin(), screen.end(), [](uint8_t b) { return b == 0; });
    auto found = known.find(streams_test::key(screen));
    numbers.push_back(black ? BLACK : found == known.end() ? -2 : found->second);
  }
  return numbers;
}

}  // namespace

TEST(StreamFiles, HaveTheirBlockCounts) {
  EXPECT_EQ(data_file("korvadin.001").size(), 129 * NIBBLE_BLOCK);
  EXPECT_EQ(data_file("korvadin.002").size(), 329 * CLIP_BLOCK);
}

TEST(StreamFiles, TheAnimationLoopsWithoutASeamAndUsesAllSixteenLevels) {
  std::vector<uint8_t> file = data_file("korvadin.001");
  ASSERT_EQ(file.size(), 129 * NIBBLE_BLOCK);
  EXPECT_EQ(nibble_levels(file, 128), nibble_levels(file, 0)) << "the stored 129th block continues the loop";
  double largest_step = 0;
  // 127 steps join frames 0 to 127; the way back from 127 to 0 is measured apart, as the seam.
  for (int n = 0; n < 127; ++n)
    largest_step = std::max(largest_step, mean_difference(nibble_levels(file, n), nibble_levels(file, n + 1)));
  double seam = mean_difference(nibble_levels(file, 127), nibble_levels(file, 0));
  // A seam of zero would mean that the last frame repeats the first and the motion stalls for one
  // frame.
  EXPECT_GT(seam, 0);
  EXPECT_LE(seam, largest_step * 1.25);

  std::vector<size_t> count(16);
  for (int n = 0; n < 128; ++n)
    for (uint8_t level : nibble_levels(file, n)) ++count[level];
  // 128 frames of 16000 pixels are 2,048,000 pixels, so each level must occur more than 4096
  // times.
  for (int level = 0; level < 16; ++level) EXPECT_GT(count[size_t(level)], 128u * 16000 / 500) << "level " << level;
}

TEST(StreamFiles, TheClipIsGreyLevelsAndItsMiddlePartLoops) {
  std::vector<uint8_t> file = data_file("korvadin.002");
  ASSERT_EQ(file.size(), 329 * CLIP_BLOCK);
  EXPECT_TRUE(std::all_of(file.begin(), file.end(), [](uint8_t b) { return b < 64; }));
  std::vector<bool> used(64);
  for (uint8_t b : file) used[b] = true;
  EXPECT_GE(std::count(used.begin(), used.end(), true), 56);

  double largest_step = 0;
  for (int n = 73; n < 145; ++n)
    largest_step = std::max(largest_step, mean_difference(clip_levels(file, n), clip_levels(file, n + 1)));
  double seam = mean_difference(clip_levels(file, 145), clip_levels(file, 73));
  EXPECT_GT(seam, 0);
  EXPECT_LE(seam, largest_step * 1.25);
  // Equal neighbours would get the same number from identify, and runs would merge them into one
  // long run in the playback test.
  for (int n = 1; n < 329; ++n) EXPECT_NE(clip_levels(file, n), clip_levels(file, n - 1)) << "frame " << n;
}

TEST(StreamPlayback, TheAnimationPlaysItsFramesInOrder) {
  std::vector<uint8_t> file = data_file("korvadin.001");
  TestPc t(in_data_directory());
  ScreenRecorder recorder(t);
  t.run([&] {
    show::xms_load_stream(show::NIBBLE_STREAM_FILE);
    recorder.watching = true;
    show::play_nibble_stream();
    // Screens are copied only at a retrace, so the last frame drawn needs one more to be recorded.
    show::wait_retrace();
  });
  std::vector<int> shown = identify(recorder.screens, file, NIBBLE_BLOCK, streams_test::nibble_screen);
  // One black screen comes first, then 4 * 128 = 512 frames, each for a single retrace.
  std::vector<int> expected{BLACK};
  for (int pass = 0; pass < 4; ++pass)
    for (int n = 0; n < 128; ++n) expected.push_back(n);
  EXPECT_EQ(shown, expected);
}

TEST(StreamPlayback, TheMiddlePartOfTheClipRepeatsWithABlackGap) {
  std::vector<uint8_t> file = data_file("korvadin.002");
  TestPc t(in_data_directory());
  ScreenRecorder recorder(t);
  t.run([&] {
    show::xms_load_stream(show::CLIP_STREAM_FILE);
    show::set_video_mode(show::MODE_CHAINED256);
    recorder.watching = true;
    show::play_clip(show::CLIP_MIDDLE_PART);
    show::play_clip(show::CLIP_MIDDLE_PART);
  });
  auto shown = streams_test::runs(identify(recorder.screens, file, CLIP_BLOCK, streams_test::clip_screen));
  // Each pass: ten retraces of black, then 73..144 for ten retraces each. 145 is drawn last, just
  // before the next pass clears the screen, so it is scanned out once at most.
  std::erase(shown, std::pair{145, 1});
  std::vector<std::pair<int, int>> pass{{BLACK, 10}};
  for (int n = 73; n <= 144; ++n) pass.push_back({n, 10});
  std::vector<std::pair<int, int>> expected = pass;
  expected.insert(expected.end(), pass.begin(), pass.end());
  EXPECT_EQ(shown, expected);
}
