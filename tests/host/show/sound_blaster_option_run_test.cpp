// The show's --sound-blaster option: which card the virtual PC has and where, and what the show
// then plays with a given korvadin.cfg - a card at another port or none at all stays silent.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "host/show/options.h"
#include "support/test_pc.h"

using machine::SoundBlasterModel;
using testing_support::run_command;
using testing_support::ScratchDirectory;

namespace {

const std::string SHOW = std::string(KORVADIN_BINARY_DIR) + "/korvadin";

TEST(SoundBlasterOption, ReadsModelPortAndLine) {
  struct Case {
    const char* text;
    SoundBlasterModel model;
    uint16_t port;
    uint8_t irq;
  };
  for (Case c :
       {Case{"pro", SoundBlasterModel::Pro, 0x220, 7}, Case{"sb", SoundBlasterModel::Sb2, 0x220, 7},
        Case{"none", SoundBlasterModel::None, 0x220, 7}, Case{"pro:240", SoundBlasterModel::Pro, 0x240, 7},
        Case{"sb:2F0:15", SoundBlasterModel::Sb2, 0x2F0, 15}, Case{"pro:200:2", SoundBlasterModel::Pro, 0x200, 2}}) {
    auto parsed = host::parse_show_options({"--sound-blaster", c.text});
    ASSERT_EQ(parsed.outcome, host::ParseOutcome::Run) << c.text;
    EXPECT_EQ(parsed.options.sound_blaster.model, c.model) << c.text;
    EXPECT_EQ(parsed.options.sound_blaster.base_port, c.port) << c.text;
    EXPECT_EQ(parsed.options.sound_blaster.irq, c.irq) << c.text;
  }
  EXPECT_EQ(host::parse_show_options({}).options.sound_blaster.model, SoundBlasterModel::Pro);
}

TEST(SoundBlasterOption, RejectsWhatNoCardCouldBe) {
  for (const char* text : {"", "awe32", "pro:", "pro:1F0", "pro:300", "pro:225", "pro:22O", "pro:220:", "pro:220:1",
                           "pro:220:16", "pro:220:7:1", "none:220", "PRO"}) {
    auto parsed = host::parse_show_options({"--sound-blaster", text});
    EXPECT_EQ(parsed.outcome, host::ParseOutcome::Error) << text;
  }
  EXPECT_EQ(host::parse_show_options({"--sound-blaster"}).outcome, host::ParseOutcome::Error);
}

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
