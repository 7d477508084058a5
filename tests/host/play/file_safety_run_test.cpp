// korvadin-play never writes over its modules or one output over another, and a module that is
// refused leaves the files it would have written as they were.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/programs.h"
#include "support/scratch_directory.h"

using testing_support::run_command;
using testing_support::ScratchDirectory;

namespace {

struct Case {
  const char* name;
  const char* arguments;  // in the directory that holds song.s3m and old.wav
  int status;
  const char* said;
};

TEST(PlayFileSafety, NoOutputReplacesAnInputOrAnotherOutput) {
  const std::vector<uint8_t> song = testing_support::read_whole_file(std::string(KORVADIN_DATA_DIR) + "/korvadin.000");
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  const Case cases[] = {
      {"--wav over the module", "song.s3m --wav song.s3m", 2, "an output never replaces an input"},
      {"--trace over the module", "song.s3m --wav x.wav --trace ./song.s3m", 2, "an output never replaces an input"},
      {"--wav and --trace one file", "song.s3m --wav old.wav --trace old.wav", 2, "each output needs a file"},
      {"a module refused", "no-order.s3m --wav old.wav --trace old.trace", 1, "no pattern to play"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.write("song.s3m", song);
    std::vector<uint8_t> refused = song;  // every order entry the end of the list
    uint16_t orders = uint16_t(refused[0x20] | (refused[0x21] << 8));
    std::fill(refused.begin() + 0x60, refused.begin() + 0x60 + orders, 0xFF);
    dir.write("no-order.s3m", refused);
    dir.write("old.wav", old);
    dir.write("old.trace", old);
    int status = run_command("cd " + dir.path() + " && " + testing_support::PLAY_PROGRAM + " --headless --seconds 2 " +
                             c.arguments + " 2>stderr.txt");
    std::vector<uint8_t> said = dir.read("stderr.txt");
    std::string text(said.begin(), said.end());
    EXPECT_EQ(status, c.status) << text;
    EXPECT_NE(text.find(c.said), std::string::npos) << text;
    EXPECT_EQ(dir.read("song.s3m"), song);
    EXPECT_EQ(dir.read("old.wav"), old);
    EXPECT_EQ(dir.read("old.trace"), old);
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.wav")));
  }
}

// A trace or WAV that cannot be written ends the render at once, with one line and status 1.
TEST(PlayFileSafety, AWriteThatFailsEndsTheRun) {
  const std::string song = std::string(KORVADIN_DATA_DIR) + "/korvadin.000";
  for (const char* output : {"--wav", "--trace"}) {
    std::string said;
    int status = run_command("timeout -s KILL 60 " + testing_support::PLAY_PROGRAM + " " + song +
                                 " --headless --loop " + output + " /dev/full 2>&1",
                             &said);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(said.find("cannot write /dev/full"), std::string::npos) << said;
  }
}

}  // namespace
