// The show started from a directory without its files, beside the build that made them: one
// line naming the --dir to use, before anything runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/programs.h"
#include "support/scratch_directory.h"

using testing_support::run_command;
using testing_support::ScratchDirectory;
using testing_support::SHOW_PROGRAM;

namespace {

TEST(ShowDirectoryRun, StartedInTheWrongPlaceItNamesTheBuildsDataDirectory) {
  ScratchDirectory empty, out;
  std::string printed;
  // No --headless: the line comes before a window would open.
  int status = run_command("cd " + empty.path() + " && env -u XDG_DATA_HOME HOME=" + out.path() + " " + SHOW_PROGRAM +
                               " 2>" + out.file("stderr.txt"),
                           &printed);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(printed, "");
  std::vector<uint8_t> said = out.read("stderr.txt");
  EXPECT_EQ(std::string(said.begin(), said.end()),
            "korvadin: korvadin.000 is not in the current directory: use --dir " + std::string(KORVADIN_DATA_DIR) +
                ", where the build writes the show's files\n");
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

}  // namespace
