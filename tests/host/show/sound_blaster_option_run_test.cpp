// The show's --sound-blaster option in a run: what the show plays with a given korvadin.cfg - a
// card at another port or none at all stays silent.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "support/programs.h"
#include "support/scratch_directory.h"

using testing_support::run_command;
using testing_support::ScratchDirectory;

namespace {

const std::string& SHOW = testing_support::SHOW_PROGRAM;

// Level of the music in the WAV of a short headless run, about its mean, from 1 s on.
double music_level(const std::string& card, const std::vector<uint8_t>& config) {
  ScratchDirectory dir;
  dir.link_show_data();
  dir.write("korvadin.cfg", config);
  std::string wav = dir.file("music.wav");
  if (run_command(SHOW + " --headless --dir " + dir.path() + " --until 3 --sound-blaster " + card + " --wav " + wav +
                  " >/dev/null") != 0)
    return -1;
  std::ifstream in(wav, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  const size_t header = 44, from = header + 44100 * 4;
  if (bytes.size() <= from) return -1;
  double sum = 0, squares = 0;
  size_t count = (bytes.size() - from) / 2;
  for (size_t i = 0; i < count; ++i) {
    int16_t sample = int16_t(uint8_t(bytes[from + 2 * i]) | uint8_t(bytes[from + 2 * i + 1]) << 8);
    sum += sample;
    squares += double(sample) * sample;
  }
  return std::sqrt(std::max(0.0, squares / double(count) - (sum / double(count)) * (sum / double(count))));
}

TEST(SoundBlasterOption, MusicPlaysOnlyWhereTheConfigurationFindsTheCard) {
  const std::vector<uint8_t> pro_at_260h_line_5{0x01, 0xC2, 0x06, 0x05, 0x60, 0x02};
  const std::vector<uint8_t> sb_at_220h_line_7{0x01, 0x40, 0x06, 0x07, 0x20, 0x02};
  EXPECT_GT(music_level("pro:260:5", pro_at_260h_line_5), 500);
  EXPECT_GT(music_level("sb", sb_at_220h_line_7), 500);  // the older card plays the Sound Blaster's blocks
  EXPECT_LT(music_level("pro:260:5", sb_at_220h_line_7), 1);
  EXPECT_LT(music_level("none", sb_at_220h_line_7), 1);
}

}  // namespace
