// What the shell hears when the show ends: 0 after the viewer's exit or the end of the run asked
// for, 1 with one line on stderr after an error, while stdout keeps what the program printed.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/show_directory.h"

using testing_support::run_command;
using testing_support::ScratchDirectory;
using testing_support::SHOW_PROGRAM;

namespace {

struct Ending {
  const char* name;
  const char* missing_file;  // taken out of the show's directory; null: none
  const char* arguments;
  int status;
  const char* printed;  // the program's own output, exactly
  const char* said;     // on stderr; "" for nothing
};

TEST(ShowExit, TheShellHearsWhetherTheShowEndedWellOrOnAnError) {
  const Ending endings[] = {
      {"the run asked for", nullptr, "--until 2", 0, "", ""},
      {"Right Shift", nullptr, "--until 6 --keys '2:down:rshift'", 0, "", ""},
      {"no music file", "korvadin.000", "--until 2", 1, "File not found:  korvadin.000",
       "korvadin: the show ended on an error: cannot load korvadin.000\n"},
      {"no animation file", "korvadin.001", "--until 15", 1, "",
       "korvadin: the show ended on an error: cannot open korvadin.001\n"},
  };
  for (const Ending& ending : endings) {
    ScratchDirectory dir;
    testing_support::prepare_show_directory(dir);
    if (ending.missing_file) std::filesystem::remove(dir.file(ending.missing_file));
    std::string printed;
    int status = run_command(
        SHOW_PROGRAM + " --headless --dir " + dir.path() + " " + ending.arguments + " 2>" + dir.file("stderr.txt"),
        &printed);
    EXPECT_EQ(status, ending.status) << ending.name;
    EXPECT_EQ(printed, ending.printed) << ending.name;
    std::vector<uint8_t> said = dir.read("stderr.txt");
    EXPECT_EQ(std::string(said.begin(), said.end()), ending.said) << ending.name;
  }
}

TEST(ShowExit, AMissingDirectoryIsSaidBeforeAnythingRuns) {
  std::string printed;
  ScratchDirectory dir;
  int status =
      run_command(SHOW_PROGRAM + " --headless --dir " + dir.file("nowhere") + " 2>" + dir.file("stderr.txt"), &printed);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(printed, "");
  std::vector<uint8_t> said = dir.read("stderr.txt");
  EXPECT_NE(std::string(said.begin(), said.end()).find("nowhere: no such directory"), std::string::npos);
}

}  // namespace
