// The picture generator as the build runs it: the same bytes every run, PNG copies on request,
// and clear failures for bad command lines and directories it cannot write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "show/assets/pictures.h"
#include "support/programs.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_whole_file;
using testing_support::ScratchDirectory;

// Runs the make_pictures program through the shell and judges it by its exit status, its messages
// and the files it leaves. One test compares two fresh runs with each other and with the build's
// own pictures; the other expects status 2 for a bad command line and 1 for a failed write.
// run_generator is the way into the program for both.
constexpr size_t FILE_BYTES = show::PALETTE_BYTES + show::PICTURE_BYTES;
const char* const NAMES[] = {"logo", "presents", "title", "background"};

struct RunResult {
  int status;
  std::string output;
};

// Runs the generator with the given arguments, collecting what it prints.
RunResult run_generator(const std::string& arguments) {
  RunResult run;
  // Error output is merged into the captured text, because the tests search it for the usage and
  // failure messages.
  run.status = testing_support::run_command(testing_support::tool_program("make_pictures") + " " + arguments + " 2>&1",
                                            &run.output);
  return run;
}

TEST(Generator, DrawsTheSameBytesEveryRun) {
  ScratchDirectory first, second;
  ASSERT_EQ(run_generator(first.path()).status, 0);
  // Only the second run asks for PNG copies, so equal .pic files also show that the option leaves
  // them alone.
  ASSERT_EQ(run_generator("--png " + second.path()).status, 0);
  const fs::path built = fs::path(KORVADIN_BINARY_DIR) / "generated" / "pictures";
  for (const char* name : NAMES) {
    const std::string file = std::string(name) + ".pic";
    const std::vector<uint8_t> a = first.read(file);
    // The size check keeps two equally empty or cut-off files from passing as a match.
    EXPECT_EQ(a.size(), FILE_BYTES) << name;
    EXPECT_EQ(a, second.read(file)) << name;
    EXPECT_EQ(a, read_whole_file(built / file)) << name;
    EXPECT_TRUE(fs::exists(second.file(std::string(name) + ".png"))) << name;
    EXPECT_FALSE(fs::exists(first.file(std::string(name) + ".png"))) << name;
  }
}

TEST(Generator, RejectsBadCommandLinesAndUnwritableDirectories) {
  const RunResult no_directory = run_generator("");
  EXPECT_EQ(no_directory.status, 2);
  EXPECT_NE(no_directory.output.find("usage"), std::string::npos);
  EXPECT_EQ(run_generator("--sepia /tmp").status, 2);
  EXPECT_EQ(run_generator("/tmp /tmp").status, 2);

  // The command line is well formed here, so the failure comes from writing, and the message must
  // name the full path of the file.
  const RunResult missing = run_generator("/nonexistent/korvadin_pictures");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("cannot write /nonexistent/korvadin_pictures/logo.pic"), std::string::npos)
      << missing.output;
}

}  // namespace
