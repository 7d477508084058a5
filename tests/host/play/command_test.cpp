// korvadin-play as a user runs it: what it refuses, how it says so, and its exit status.
#include <algorithm>

#include "play_fixture.h"

namespace play_test {
namespace {

std::string player() { return std::string(KORVADIN_BINARY_DIR) + "/korvadin-play"; }

class Command : public PlayFixture {
 protected:
  int run(const std::string& arguments, std::string* output) {
    return testing_support::run_command(player() + " " + arguments + " 2>&1", output);
  }
};

TEST_F(Command, UnusableFilesAreNamedWithTheReason) {
  s3m::Module no_pattern = one_channel_module();
  no_pattern.orders = {s3m::ORDER_MARKER, s3m::ORDER_END};
  std::vector<uint8_t> cut = s3m::write(one_channel_module());
  cut[0x20] = cut[0x21] = 0xFF;  // an order list far longer than the file
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string reason;
  };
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
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  }
  std::string output;
  EXPECT_EQ(run(directory.file("missing.s3m") + " --headless", &output), 1);
  EXPECT_NE(output.find("missing.s3m: cannot read it"), std::string::npos) << output;
}

TEST_F(Command, BadOptionsShowTheUsage) {
  std::string path = write_module("song.s3m", s3m::write(one_channel_module()));
  for (const char* arguments :
       {"--rate 18", "--device soundcard", "--seconds -1", "--irq 16", "--bogus", "--port zz"}) {
    std::string output;
    EXPECT_EQ(run(path + " " + arguments, &output), 2) << arguments;
    EXPECT_NE(output.find("usage: korvadin-play"), std::string::npos) << arguments;
  }
  std::string output;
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
  ASSERT_GT(bytes.size(), 44u);
  double seconds = double(bytes.size() - 44) / (44100 * 4);
  // 192 ticks of 434 frames at the Sound Blaster Pro's 43,478 bytes a second in stereo.
  EXPECT_NEAR(seconds, 192 * 434 / (1e6 / 23 / 2), 0.002);
}

}  // namespace
}  // namespace play_test
