// The first run of the show from the command line: scripted keys through the four setup menus
// write "korvadin.cfg", and the next run starts without asking.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/programs.h"
#include "support/scratch_directory.h"

using testing_support::run_command;
using testing_support::ScratchDirectory;

namespace {

const std::string& SHOW = testing_support::SHOW_PROGRAM;

TEST(SetupCommand, ScriptedFirstRunWritesTheChoicesAndTheNextRunKeepsThem) {
  ScratchDirectory dir;
  dir.link_show_data();
  // Sound Blaster Pro, 220h, IRQ 7, 22 kHz.
  const std::string keys =
      "0.5:tap:down;0.8:tap:enter;1.1:tap:down;1.4:tap:enter;1.7:tap:down;1.9:tap:down;2.1:tap:down;2.4:tap:enter;"
      "2.7:tap:down;2.9:tap:down;3.1:tap:down;3.4:tap:enter";
  ASSERT_EQ(run_command(SHOW + " --headless --dir " + dir.path() + " --until 4 --keys '" + keys + "' >/dev/null"), 0);
  EXPECT_EQ(dir.read("korvadin.cfg"), (std::vector<uint8_t>{0x01, 0xC2, 0x06, 0x07, 0x20, 0x02}));
  // Down and Enter again: with the file there, nothing asks for them and the file stays.
  ASSERT_EQ(run_command(SHOW + " --headless --dir " + dir.path() +
                        " --until 2 --keys '0.5:tap:down;0.8:tap:enter' >/dev/null"),
            0);
  EXPECT_EQ(dir.read("korvadin.cfg"), (std::vector<uint8_t>{0x01, 0xC2, 0x06, 0x07, 0x20, 0x02}));
}

TEST(SetupCommand, ChoosingTheGravisUltrasoundAsksThreeTimes) {
  ScratchDirectory dir;
  dir.link_show_data();
  // Gravis UltraSound, 240h, IRQ 11: Enter after the third menu ends the questions.
  const std::string keys =
      "0.5:tap:enter;0.8:tap:down;1.0:tap:down;1.2:tap:down;1.4:tap:enter;"
      "1.7:tap:down;1.9:tap:down;2.1:tap:down;2.3:tap:down;2.5:tap:down;2.8:tap:enter";
  ASSERT_EQ(run_command(SHOW + " --headless --dir " + dir.path() + " --until 3.5 --keys '" + keys + "' >/dev/null"), 0);
  EXPECT_EQ(dir.read("korvadin.cfg"), (std::vector<uint8_t>{0x01, 0x01, 0x00, 0x0B, 0x40, 0x02}));
}

}  // namespace
