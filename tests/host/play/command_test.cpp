// korvadin-play as a user runs it: what it refuses, how it says so, and its exit status.
#include <algorithm>

#include "play_fixture.h"
#include "support/wav_file.h"

namespace play_test {
namespace {

// Runs the built player as a separate process and checks its exit status, its messages and the WAV
// files it writes. Each test writes generated S3M modules, or names the show's song, and hands the
// command line to run(), which returns the status and the merged text. Sound is then read back
// from the scratch directory and judged by length and level, not byte by byte. Status 1 means a
// module could not be played, 2 that the command line was wrong.
std::string player() { return std::string(KORVADIN_BINARY_DIR) + "/korvadin-play"; }

class Command : public PlayFixture {
 protected:
  // Sends standard error into the same string as standard output, so a count of lines includes
  // both. The shell splits the arguments at spaces, so paths must not contain any.
  int run(const std::string& arguments, std::string* output) {
    return testing_support::run_command(player() + " " + arguments + " 2>&1", output);
  }
};

TEST_F(Command, UnusableFilesAreNamedWithTheReason) {
  s3m::Module no_pattern = one_channel_module();
  // Both entries are control values and neither picks a pattern, so the module is readable but has
  // nothing to play.
  no_pattern.orders = {s3m::ORDER_MARKER, s3m::ORDER_END};
  std::vector<uint8_t> cut = s3m::write(one_channel_module());
  // The 16-bit order count at 0x20 becomes 65,535, which moves the end of the tables far beyond
  // the real data.
  cut[0x20] = cut[0x21] = 0xFF;  // an order list far longer than the file
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string reason;
  };
  // The empty file checks that a missing signature is reported as such even when there are no
  // bytes to look at.
  const Case cases[] = {
      {"text.s3m", std::vector<uint8_t>(200, 'x'), "not an S3M module"},
      {"empty.s3m", {}, "not an S3M module"},
      {"markers.s3m", s3m::write(no_pattern), "the order list has no pattern to play"},
      {"cut.s3m", cut, "order list or parapointer tables run past the end of the file"},
  };
  for (const Case& c : cases) {
    std::string path = write_module(c.name, c.bytes);
    std::string output;
    EXPECT_EQ(run(path + " --headless --wav " + directory.file("out.wav"), &output), 1) << c.name;
    EXPECT_NE(output.find("korvadin-play: " + path + ": " + c.reason), std::string::npos) << output;
    // Exactly one line is allowed, so a bad file must not bring up the usage text as a bad option
    // does.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  }
  std::string output;
  // The path is never created, so this covers a failure to open, not a failure to parse.
  EXPECT_EQ(run(directory.file("missing.s3m") + " --headless --wav " + directory.file("out.wav"), &output), 1);
  EXPECT_NE(output.find("missing.s3m: cannot read it"), std::string::npos) << output;
}

TEST_F(Command, BadOptionsShowTheUsage) {
  std::string path = write_module("song.s3m", s3m::write(one_channel_module()));
  // Each entry is one option with a value out of range, unknown or malformed, added to a module
  // that is good, so only the option can be the cause of the refusal.
  for (const char* arguments :
       {"--rate 18", "--device soundcard", "--seconds -1", "--irq 16", "--bogus", "--port zz"}) {
    std::string output;
    EXPECT_EQ(run(path + " " + arguments, &output), 2) << arguments;
    EXPECT_NE(output.find("usage: korvadin-play"), std::string::npos) << arguments;
  }
  std::string output;
  // The usage is the wanted result of --help and gives 0; an empty command line names no module
  // and gives 2.
  EXPECT_EQ(run("--help", &output), 0);
  EXPECT_EQ(run("", &output), 2);
}

TEST_F(Command, WritesTheSongToWav) {
  s3m::Module module = one_channel_module();
  module.patterns[0].rows[0][0] = cell(s3m::note(4, 0), 40);
  std::string path = write_module("song.s3m", s3m::write(module));
  std::string wav = directory.file("song.wav");
  std::string output;
  ASSERT_EQ(run(path + " --headless --wav " + wav, &output), 0) << output;
  std::vector<uint8_t> bytes = directory.read("song.wav");
  // Guards the unsigned subtraction below, which would wrap round if the file were shorter than
  // the 44-byte header.
  ASSERT_GT(bytes.size(), 44u);
  // A frame is two 16-bit samples, or 4 bytes. The result should be near 83,328 / 21,739, which is
  // 3.833 s.
  double seconds = double(bytes.size() - 44) / (44100 * 4);
  // 192 ticks of 434 frames at the Sound Blaster Pro's 43,478 bytes a second in stereo.
  EXPECT_NEAR(seconds, 192 * 434 / (1e6 / 23 / 2), 0.002);
}

// Seconds of sound in a WAV written by --wav.
double wav_seconds(const std::vector<uint8_t>& bytes) {
  // The rate is the mixer's constant and is not read from the file.
  return double(testing_support::read_wav(bytes).frames()) / testing_support::MIXER_RATE_HZ;
}

TEST_F(Command, EveryDeviceRendersTheShowsSongToItsEnd) {
  // Capped at 200 s: a device on which the song does not advance would never reach its end.
  const std::string song = std::string(KORVADIN_DATA_DIR) + "/korvadin.000 --headless --seconds 200 --wav ";
  std::string output;
  ASSERT_EQ(run(song + directory.file("sbpro.wav"), &output), 0) << output;
  const double sbpro_seconds = wav_seconds(directory.read("sbpro.wav"));
  ASSERT_GT(sbpro_seconds, 60);
  // A length at the cap would mean the song was cut off, and it would then be useless as the
  // measure for the other devices.
  ASSERT_LT(sbpro_seconds, 199);
  // The UltraSound's ticks are whole 80-microsecond counts, the timer-driven outputs' samples
  // whole timer clocks: both within 0.5 %.
  for (const char* device : {"sb", "gus", "lpt", "speaker", "opl"}) {
    std::string wav = directory.file(std::string(device) + ".wav");
    ASSERT_EQ(run(song + wav + " --device " + device, &output), 0) << device << output;
    testing_support::Sound sound = testing_support::read_wav(directory.read(std::string(device) + ".wav"));
    // Comparing lengths as a ratio keeps the tolerance at 0.5 % whatever the length of the song.
    EXPECT_NEAR(wav_seconds(directory.read(std::string(device) + ".wav")) / sbpro_seconds, 1.0, 0.005) << device;
    // Catches a device that keeps time but loses its sound partway, which the length would not
    // show.
    EXPECT_GT(testing_support::quietest_window_db(sound, 1, sbpro_seconds - 5, 5), -40) << device;
  }
}

TEST_F(Command, PortAndLineMoveTheCard) {
  s3m::Module module = one_channel_module();
  module.patterns[0].rows[0][0] = cell(s3m::note(4, 0), 40);
  std::string path = write_module("song.s3m", s3m::write(module));
  // Each entry moves a different card to another port and interrupt line together, so both options
  // are used in the same run.
  for (const char* card :
       {"--device gus --port 210 --irq 2", "--device sb --port 260 --irq 15", "--device sbpro --port 230 --irq 9"}) {
    std::string output;
    ASSERT_EQ(run(path + " " + card + " --headless --seconds 1 --wav " + directory.file("card.wav"), &output), 0)
        << card << output;
    testing_support::Sound sound = testing_support::read_wav(directory.read("card.wav"));
    // The level is taken from the middle of the one second rendered, away from its start and end.
    EXPECT_GT(testing_support::level_db(sound.stretch(0.1, 0.9).mono()), -40) << card;
  }
}

TEST_F(Command, AModuleTakesWhatConventionalMemoryHasFree) {
  // More than half a megabyte of samples fits beside the player's buffers; the same and 64 KB
  // more does not, and the error gives both sizes.
  s3m::Module module = one_channel_module();
  module.patterns[0].rows[0][0] = cell(s3m::note(4, 0), 40);
  s3m::Sample big = module.samples[0];
  big.data.assign(60000, 0x80);
  // The copied sample's loop is removed so that the enlarged one is plain data of 60,000 bytes.
  big.loop = false;
  big.loop_end = 0;
  for (int i = 0; i < 9; ++i) module.samples.push_back(big);
  std::vector<uint8_t> fits = s3m::write(module);
  // Nine samples of 60,000 bytes are 540,000, and headers and patterns come on top. The check
  // makes sure the module is really as large as the test needs.
  ASSERT_GT(fits.size(), 540000u);
  std::string output;
  std::string path = write_module("big.s3m", fits);
  ASSERT_EQ(run(path + " --headless --seconds 1 --wav " + directory.file("big.wav"), &output), 0) << output;
  EXPECT_GT(testing_support::level_db(testing_support::read_wav(directory.read("big.wav")).stretch(0.1, 0.9).mono()),
            -40);

  // The tenth large sample is the only difference from the module that was just played, so the
  // refusal can come only from size.
  module.samples.push_back(big);
  std::vector<uint8_t> too_big = s3m::write(module);
  path = write_module("bigger.s3m", too_big);
  EXPECT_EQ(run(path + " --headless --seconds 1 --wav " + directory.file("bigger.wav"), &output), 1);
  // The needed size is matched exactly, as it equals the file's length; the free amount is checked
  // below only by the words around it.
  EXPECT_NE(
      output.find(path + ": too large: the module needs " + std::to_string(too_big.size()) + " bytes of memory, and "),
      std::string::npos)
      << output;
  EXPECT_NE(output.find(" bytes of conventional memory are free"), std::string::npos) << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

}  // namespace
}  // namespace play_test
