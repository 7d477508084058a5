// The virtual PC's cards follow the setup: whatever device, port and line a first run's menus
// choose, the music plays; later runs take the same cards from "korvadin.cfg"; --setup asks
// again; and a configuration that the command line's cards cannot play says so in one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/programs.h"
#include "support/scratch_directory.h"
#include "support/wav_file.h"

using testing_support::run_command;
using testing_support::ScratchDirectory;

namespace {

const std::string& SHOW = testing_support::SHOW_PROGRAM;
constexpr double TAP_SPACING_SECONDS = 0.1;
constexpr double FIRST_TAP_SECONDS = 0.5;
constexpr double MUSIC_SECONDS = 30;
constexpr double WINDOW_SECONDS = 5;
constexpr double QUIETEST_MUSIC_DB = -40;

// Menu answers as choice indexes: device (0 UltraSound, 1 Pro, 2 Sound Blaster), port (0..5 for
// 210h..260h), line (0..6 for 2, 3, 5, 7, 9, 11, 15), mixing speed (0..9; not asked for the
// UltraSound).
struct Answers {
  int device, port, line, speed;
};

// Taps of cursor down and Enter through the menus; `end_seconds` is when the last Enter comes.
std::string menu_keys(const Answers& a, double& end_seconds) {
  std::string keys;
  double t = FIRST_TAP_SECONDS;
  auto tap = [&](const char* key) {
    keys += std::to_string(t) + ":tap:" + key + ";";
    end_seconds = t;
    t += TAP_SPACING_SECONDS;
  };
  std::vector<int> choices{a.device, a.port, a.line};
  if (a.device != 0) choices.push_back(a.speed);
  for (int choice : choices) {
    for (int i = 0; i < choice; ++i) tap("down");
    tap("enter");
  }
  keys.pop_back();
  return keys;
}

struct ShowRun {
  int status = -1;
  std::string errors;  // what the machine said on stderr
  testing_support::Sound sound;
};

ShowRun run_show(const ScratchDirectory& dir, const std::string& options, double seconds) {
  ShowRun run;
  std::string wav = dir.file("show.wav");
  std::filesystem::remove(wav);
  run.status = run_command(SHOW + " --headless --dir " + dir.path() + " --until " + std::to_string(seconds) +
                           " --wav " + wav + " " + options + " 2>" + dir.file("stderr.txt") + " >/dev/null");
  std::vector<uint8_t> errors = dir.read("stderr.txt");
  run.errors.assign(errors.begin(), errors.end());
  run.sound = testing_support::read_wav(dir.read("show.wav"));
  return run;
}

// The quietest 5 s window from the music's start (its first sound after `after_seconds`) to 30 s
// into it; -200 when nothing sounds.
double quietest_music_db(const ShowRun& run, double after_seconds) {
  double start = testing_support::sound_start_seconds(run.sound, after_seconds);
  if (start < 0) return -200;
  return testing_support::quietest_window_db(run.sound, start, start + MUSIC_SECONDS, WINDOW_SECONDS);
}

// A first run that answers the menus, then the music for 30 s.
double first_run_music_db(const Answers& answers, std::vector<uint8_t>* config = nullptr) {
  ScratchDirectory dir;
  dir.link_show_data();
  double last_key = 0;
  std::string keys = menu_keys(answers, last_key);
  ShowRun run = run_show(dir, "--keys '" + keys + "'", last_key + 2 + MUSIC_SECONDS);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  if (config) *config = dir.read("korvadin.cfg");
  return quietest_music_db(run, last_key);
}

const char* const DEVICE_NAMES[] = {"Gravis UltraSound", "Sound Blaster Pro", "Sound Blaster"};
const uint16_t PORTS[] = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260};
const uint8_t LINES[] = {2, 3, 5, 7, 9, 11, 15};

// Each device with every port and every line at least once: seven answers per device, the ports
// shifted from device to device so that the pairs differ too, and a spread of mixing speeds.
// One test per device, so that the three can run side by side.
class EveryMenuAnswer : public testing::TestWithParam<int> {};

TEST_P(EveryMenuAnswer, EachPortAndLinePlaysMusic) {
  const int device = GetParam();
  for (int k = 0; k < 7; ++k) {
    Answers answers{device, (k + 2 * device) % 6, k, (3 * k + device) % 10};
    std::vector<uint8_t> config;
    double quietest = first_run_music_db(answers, &config);
    EXPECT_GT(quietest, QUIETEST_MUSIC_DB) << DEVICE_NAMES[device] << " at " << std::hex << PORTS[answers.port]
                                           << "h, IRQ " << std::dec << int(LINES[answers.line]);
    ASSERT_EQ(config.size(), 6u);
    EXPECT_EQ(config[3], LINES[answers.line]);
    EXPECT_EQ(config[4] | config[5] << 8, PORTS[answers.port]);
  }
}

std::string device_test_name(const testing::TestParamInfo<int>& info) {
  const std::string names[] = {"GravisUltraSound", "SoundBlasterPro", "SoundBlaster"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(CardsFollowSetup, EveryMenuAnswer, testing::Values(0, 1, 2), device_test_name);

// Later runs: the cards come from the saved file before anything runs.
TEST(CardsFollowSetup, LaterRunsSeatTheCardsTheFileNames) {
  const std::vector<uint8_t> configs[] = {
      {0x01, 0x01, 0x00, 0x05, 0x10, 0x02},  // UltraSound at 210h, IRQ 5
      {0x01, 0xC2, 0x06, 0x0B, 0x40, 0x02},  // Pro at 240h, IRQ 11: where the UltraSound usually is
      {0x01, 0x40, 0x0A, 0x02, 0x60, 0x02},  // Sound Blaster at 260h, IRQ 2
  };
  for (const std::vector<uint8_t>& config : configs) {
    ScratchDirectory dir;
    dir.link_show_data();
    dir.write("korvadin.cfg", config);
    ShowRun run = run_show(dir, "", 12);
    EXPECT_EQ(run.errors, "");
    double start = testing_support::sound_start_seconds(run.sound, 0);
    ASSERT_GT(start, 0) << int(config[1]);
    EXPECT_GT(testing_support::quietest_window_db(run.sound, start, start + 10, WINDOW_SECONDS), QUIETEST_MUSIC_DB)
        << int(config[1]);
    EXPECT_EQ(dir.read("korvadin.cfg"), config);
  }
}

TEST(CardsFollowSetup, SetupAsksAgainAndRewritesTheFile) {
  ScratchDirectory dir;
  dir.link_show_data();
  const std::vector<uint8_t> old_config{0x01, 0xC2, 0x06, 0x07, 0x20, 0x02};
  dir.write("korvadin.cfg", old_config);
  double last_key = 0;
  // UltraSound at 250h, IRQ 15.
  std::string keys = menu_keys(Answers{0, 4, 6, 0}, last_key);
  ShowRun run = run_show(dir, "--setup --keys '" + keys + "'", last_key + 8);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(dir.read("korvadin.cfg"), (std::vector<uint8_t>{0x01, 0x01, 0x00, 0x0F, 0x50, 0x02}));
  double start = testing_support::sound_start_seconds(run.sound, last_key);
  ASSERT_GT(start, 0);
  EXPECT_GT(testing_support::quietest_window_db(run.sound, start, start + 5, WINDOW_SECONDS), QUIETEST_MUSIC_DB);
  // Without --setup the same keys choose nothing: the file stands and its card plays.
  ShowRun later = run_show(dir, "--keys '" + keys + "'", 3);
  EXPECT_EQ(dir.read("korvadin.cfg"), (std::vector<uint8_t>{0x01, 0x01, 0x00, 0x0F, 0x50, 0x02}));
  EXPECT_EQ(later.errors, "");
}

TEST(CardsFollowSetup, ACardTheCommandLineTookAwaySaysSoOnceAndPlaysSilently) {
  struct Case {
    std::vector<uint8_t> config;
    std::string options;
    std::string line;
  };
  const Case cases[] = {
      {{0x01, 0xC2, 0x06, 0x07, 0x20, 0x02},
       "--sound-blaster none",
       "korvadin: korvadin.cfg asks for a Sound Blaster Pro at 220h, IRQ 7; the virtual PC has no Sound Blaster and "
       "a Gravis UltraSound at 240h, IRQ 11 (korvadin --setup chooses again)\n"},
      {{0x01, 0x01, 0x00, 0x0B, 0x40, 0x02},
       "--gus none",
       "korvadin: korvadin.cfg asks for a Gravis UltraSound at 240h, IRQ 11; the virtual PC has a Sound Blaster Pro "
       "at 220h, IRQ 7 and no Gravis UltraSound (korvadin --setup chooses again)\n"},
      {{0x01, 0x40, 0x06, 0x05, 0x20, 0x02},
       "--sound-blaster pro:220:7",
       "korvadin: korvadin.cfg asks for a Sound Blaster at 220h, IRQ 5; the virtual PC has a Sound Blaster Pro at "
       "220h, IRQ 7 and a Gravis UltraSound at 240h, IRQ 11 (korvadin --setup chooses again)\n"},
      // A file written by other means, with a place no card can have: nothing is seated there.
      {{0x01, 0xC2, 0x06, 0x00, 0x00, 0x00},
       "",
       "korvadin: korvadin.cfg asks for a Sound Blaster Pro at 0h, IRQ 0; the virtual PC has a Sound Blaster Pro at "
       "220h, IRQ 7 and a Gravis UltraSound at 240h, IRQ 11 (korvadin --setup chooses again)\n"},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    dir.link_show_data();
    dir.write("korvadin.cfg", c.config);
    ShowRun run = run_show(dir, c.options, 4);
    EXPECT_EQ(run.status, 0) << c.options;
    EXPECT_EQ(run.errors, c.line) << c.options;
    EXPECT_LT(testing_support::level_db(run.sound.stretch(1, 4).mono()), -90) << c.options;
    EXPECT_EQ(dir.read("korvadin.cfg"), c.config);
  }
}

}  // namespace
