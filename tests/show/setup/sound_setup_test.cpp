// The setup menus and "korvadin.cfg": the first run through the boxes, what the boxes look like,
// how the highlight moves, and the configuration file read back, short or read-only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "setup_bench.h"
#include "show/setup/menu_boxes.h"

using setup_test::DOWN;
using setup_test::ENTER;
using setup_test::Key;
using setup_test::KEYPAD_DOWN;
using setup_test::KEYPAD_UP;
using setup_test::SetupBench;
using setup_test::SPACE;
using setup_test::UP;

namespace {

// The keys for one menu: repeat(DOWN, 2, {ENTER}) is DOWN, DOWN, ENTER, and zero times leaves
// ENTER alone, which takes the first choice. `times` must not be negative, as the cast would turn
// it into a huge count.
std::vector<Key> repeat(const Key& key, int times, std::vector<Key> then = {}) {
  std::vector<Key> keys(size_t(times), key);
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

// Joins the keys of successive menus in typing order; `a` is a copy, so neither operand changes.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Sound Blaster Pro, 220h, IRQ 7, 22 kHz.
const std::vector<Key> EXAMPLE_CHOICES =
    repeat(DOWN, 1, {ENTER}) + repeat(DOWN, 1, {ENTER}) + repeat(DOWN, 3, {ENTER}) + repeat(DOWN, 3, {ENTER});

TEST(SoundSetup, FirstRunThroughTheFourMenusWritesTheChoices) {
  SetupBench b;
  b.type(EXAMPLE_CHOICES);
  b.run();
  ASSERT_TRUE(b.returned);
  // The file's order is not the menus' order: after the leading 01h come device, rate, interrupt
  // and then the port, low byte first, while the menus ask for device, port, interrupt and rate.
  EXPECT_EQ(b.config_file(), (std::vector<uint8_t>{0x01, 0xC2, 0x06, 0x07, 0x20, 0x02}));
  EXPECT_EQ(b.settings.device_code, 0xC2);
  EXPECT_EQ(b.settings.rate_code, 0x06);
  EXPECT_EQ(b.settings.irq, 7);
  EXPECT_EQ(b.settings.port, 0x220);
  // The boxes stay, each with the highlight on its choice.
  EXPECT_EQ(b.highlighted_choice(2, 10, 9, 3), 1);  // the port box covers the rest
  EXPECT_EQ(b.highlighted_choice(5, 20, 7, 6), 1);
  // The interrupt box has 11 inner cells, but the mixing-speed box starts at column 40, so only
  // columns 31 to 39 can be checked.
  EXPECT_EQ(b.highlighted_choice(8, 30, 9, 7), 3);
  EXPECT_EQ(b.highlighted_choice(11, 40, 14, 10), 3);
}

TEST(SoundSetup, EveryChoiceOfEveryMenuStoresItsValue) {
  struct Case {
    std::vector<Key> keys;
    std::vector<uint8_t> file;
  };
  // Together with the example choices and the Gravis UltraSound test, these cases reach each entry
  // of each menu. The rate code is twice the choice up to choice 8 (10h), but the last choice, 9,
  // stores 11h.
  const Case cases[] = {
      {repeat(DOWN, 2, {ENTER}) + repeat(DOWN, 5, {ENTER}) + repeat(DOWN, 6, {ENTER}) + repeat(DOWN, 9, {ENTER}),
       {0x01, 0x40, 0x11, 0x0F, 0x60, 0x02}},
      {repeat(DOWN, 2, {ENTER}) + repeat(DOWN, 2, {ENTER}) + repeat(DOWN, 4, {ENTER}) + repeat(DOWN, 8, {ENTER}),
       {0x01, 0x40, 0x10, 0x09, 0x30, 0x02}},
      {repeat(DOWN, 1, {ENTER}) + repeat(DOWN, 3, {ENTER}) + repeat(DOWN, 5, {ENTER}) + repeat(DOWN, 5, {ENTER}),
       {0x01, 0xC2, 0x0A, 0x0B, 0x40, 0x02}},
      {repeat(DOWN, 1, {ENTER}) + repeat(DOWN, 4, {ENTER}) + repeat(DOWN, 2, {ENTER}) + repeat(DOWN, 7, {ENTER}),
       {0x01, 0xC2, 0x0E, 0x05, 0x50, 0x02}},
      {repeat(DOWN, 1, {ENTER}) + repeat(DOWN, 0, {ENTER}) + repeat(DOWN, 1, {ENTER}) + repeat(DOWN, 4, {ENTER}),
       {0x01, 0xC2, 0x08, 0x03, 0x10, 0x02}},
      {repeat(DOWN, 1, {ENTER}) + repeat(DOWN, 0, {ENTER}) + repeat(DOWN, 0, {ENTER}) + repeat(DOWN, 0, {ENTER}),
       {0x01, 0xC2, 0x00, 0x02, 0x10, 0x02}},
      {repeat(DOWN, 1, {ENTER}) + repeat(DOWN, 0, {ENTER}) + repeat(DOWN, 0, {ENTER}) + repeat(DOWN, 1, {ENTER}) +
           repeat(DOWN, 1, {ENTER}),
       {0x01, 0xC2, 0x02, 0x02, 0x10, 0x02}},
      {repeat(DOWN, 1, {ENTER}) + repeat(DOWN, 0, {ENTER}) + repeat(DOWN, 0, {ENTER}) + repeat(DOWN, 2, {ENTER}),
       {0x01, 0xC2, 0x04, 0x02, 0x10, 0x02}},
      {repeat(DOWN, 1, {ENTER}) + repeat(DOWN, 0, {ENTER}) + repeat(DOWN, 0, {ENTER}) + repeat(DOWN, 6, {ENTER}),
       {0x01, 0xC2, 0x0C, 0x02, 0x10, 0x02}},
  };
  for (const Case& c : cases) {
    // A new bench for each case matters: a configuration file left by the case before would be
    // read and the menus would not open.
    SetupBench b;
    b.type(c.keys);
    b.run();
    ASSERT_TRUE(b.returned);
    EXPECT_EQ(b.config_file(), c.file);
  }
}

TEST(SoundSetup, GravisUltrasoundShowsThreeMenusAndStoresRateCodeZero) {
  SetupBench b;
  // ENTER takes the first device at once; three steps down give port 240h and two give interrupt
  // 5. There is no fourth ENTER because no rate is asked for.
  b.type({ENTER, DOWN, DOWN, DOWN, ENTER, DOWN, DOWN, ENTER});
  b.run();
  ASSERT_TRUE(b.returned);
  EXPECT_EQ(b.config_file(), (std::vector<uint8_t>{0x01, 0x01, 0x00, 0x05, 0x40, 0x02}));
  EXPECT_EQ(b.settings.rate_code, 0);
  // No mixing-speed box: below the interrupt box the boot screen is untouched.
  EXPECT_EQ(b.text(19, 41, 14), std::string(14, ' '));
  // The mixing-speed box would have its top left corner here, on top of the interrupt box.
  EXPECT_NE(b.character(11, 40), 0xC9);
  // With no box over it, all 11 inner cells of the interrupt box can be checked.
  EXPECT_EQ(b.highlighted_choice(8, 30, 11, 7), 2);
}

TEST(SoundSetup, BoxesShowTheirFramesTextsAndColoursOverTheBootScreen) {
  SetupBench b;
  b.type(EXAMPLE_CHOICES);
  b.run();
  ASSERT_TRUE(b.returned);
  // What DOS left on the screen before the program started, where no box covers it.
  EXPECT_EQ(b.text(1, 0, 15), "C:\\>cd korvadin");
  EXPECT_EQ(b.text(3, 0, 9), "C:\\KORVAD");
  // The device box, partly covered by the port box from row 5, column 20 on.
  EXPECT_EQ(b.text(2, 10, 25), "\xC9" + std::string(23, '\xCD') + "\xBB");
  EXPECT_EQ(b.text(3, 10, 25), "\xBA Output Device:        \xBA");
  // This rule starts with the plain side BAh, while the port and interrupt boxes start theirs with
  // the joint C7h.
  EXPECT_EQ(b.text(4, 10, 25), "\xBA" + std::string(23, '\xC4') + "\xB6");
  EXPECT_EQ(b.text(5, 10, 10), "\xBA 1. Gravi");
  EXPECT_EQ(b.text(6, 10, 10), "\xBA 2. Sound");
  // A box's bottom edge lies three rows plus its number of choices below its top: 2 + 3 + 3 = 8
  // here, 14 for the port box and 18 for the interrupt box.
  EXPECT_EQ(b.text(8, 10, 10), "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD");
  // The port box, covered by the interrupt box from row 8, column 30.
  EXPECT_EQ(b.text(5, 20, 9), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(b.text(6, 20, 9), "\xBA Port: \xBA");
  EXPECT_EQ(b.text(7, 20, 9), "\xC7\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB6");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b.text(8 + i, 20, 9), "\xBA  2" + std::to_string(i + 1) + "0h \xBA");
  EXPECT_EQ(b.text(14, 20, 9), "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC");
  // The interrupt box, covered by the mixing-speed box from row 11, column 40.
  EXPECT_EQ(b.text(9, 30, 13), "\xBA Interrupt:\xBA");
  EXPECT_EQ(b.text(10, 30, 13), "\xC7" + std::string(11, '\xC4') + "\xB6");
  EXPECT_EQ(b.text(11, 30, 10), "\xBA     2   ");
  EXPECT_EQ(b.text(18, 30, 10), "\xC8" + std::string(9, '\xCD'));
  // The mixing-speed box, whole.
  const char* speeds[] = {"10", "14", "18", "22", "26", "30", "34", "38", "42", "44"};
  EXPECT_EQ(b.text(12, 40, 16), "\xBA Mixing Speed:\xBA");
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(b.text(14 + i, 40, 16), std::string("\xBA    ") + speeds[i] + " Khz    \xBA") << i;
  // 11 + 3 + 10 = 24, the last of the screen's 25 rows, so this box has no room for another
  // choice.
  EXPECT_EQ(b.text(24, 40, 16), "\xC8" + std::string(14, '\xCD') + "\xBC");
  // Light cyan on blue (1Bh) everywhere but the highlight (EBh: blinking light cyan on brown).
  for (int row = 11; row < 25; ++row) {
    for (int column = 40; column < 56; ++column) {
      // Choice 3 is on row 11 + 3 + 3 = 17. The highlight fills the inner cells 41 to 54 and
      // leaves the frame at columns 40 and 55 in the box's colour.
      bool lit = row == 17 && column > 40 && column < 55;
      EXPECT_EQ(b.attribute(row, column), lit ? 0xEB : 0x1B) << row << "," << column;
    }
  }
  EXPECT_EQ(b.attribute(24, 56), 0x07);  // just outside
}

TEST(SoundSetup, HighlightStopsAtTheFirstAndLastChoice) {
  SetupBench b;
  // Up on the first device, then down past the end of every menu.
  b.type(repeat(UP, 3) + repeat(DOWN, 5, {ENTER}) + repeat(DOWN, 9, {ENTER}) + repeat(DOWN, 9, {ENTER}) +
         repeat(DOWN, 12, repeat(UP, 1, {ENTER})));
  b.run();
  ASSERT_TRUE(b.returned);
  // The device, port and interrupt end on their last entries: 40h, 260h and 15. Going round would
  // have given port 240h and interrupt 5. In the last menu twelve steps down stop at choice 9, and
  // a single UP reaches choice 8 (10h), so the surplus steps are not remembered.
  EXPECT_EQ(b.config_file(), (std::vector<uint8_t>{0x01, 0x40, 0x10, 0x0F, 0x60, 0x02}));
}

TEST(SoundSetup, KeypadTwinsWorkAndReleasesAndOtherKeysDoNothing) {
  SetupBench b;
  // By menu: down, down, up gives device 1; one down gives port 220h; two ups stay on interrupt 2;
  // one down gives rate code 02h. If a release counted as a press, the moves would double and the
  // choices would differ.
  b.type({KEYPAD_DOWN, KEYPAD_DOWN, KEYPAD_UP, SPACE, ENTER, SPACE, KEYPAD_DOWN, ENTER, UP, KEYPAD_UP, ENTER, DOWN,
          ENTER});
  b.run();
  ASSERT_TRUE(b.returned);
  EXPECT_EQ(b.config_file(), (std::vector<uint8_t>{0x01, 0xC2, 0x02, 0x02, 0x20, 0x02}));
}

TEST(SoundSetup, MenusWaitForEnter) {
  SetupBench b;
  b.type({DOWN, ENTER, DOWN});
  b.run();
  // Nothing follows the last DOWN, so the port menu waits until the machine is switched off after
  // 30 s, and `returned` is never set.
  EXPECT_FALSE(b.returned);
  EXPECT_FALSE(b.config_exists());
  EXPECT_EQ(b.highlighted_choice(5, 20, 7, 6), 1);
}

TEST(SoundConfigFile, PresentFileIsReadSilentlyAndKeptAsItIs) {
  const std::vector<uint8_t> file{0x01, 0x40, 0x0A, 0x05, 0x40, 0x02};
  SetupBench b;
  b.t.directory.write(show::CONFIG_FILE_NAME, file);
  // 80 x 25 cells of two bytes, character and attribute: a change of colour alone would show as
  // well.
  std::vector<uint8_t> screen_before(4000);
  for (uint32_t i = 0; i < 4000; ++i) screen_before[i] = b.t.machine.read(0xB8000 + i);
  b.run();
  ASSERT_TRUE(b.returned);
  EXPECT_EQ(b.settings.device_code, 0x40);
  EXPECT_EQ(b.settings.rate_code, 0x0A);
  EXPECT_EQ(b.settings.irq, 5);
  EXPECT_EQ(b.settings.port, 0x240);
  EXPECT_EQ(b.config_file(), file);
  for (uint32_t i = 0; i < 4000; ++i) ASSERT_EQ(b.t.machine.read(0xB8000 + i), screen_before[i]) << i;
  // No keys are typed, so a menu that opened would have waited until the power went off.
  EXPECT_LT(b.t.seconds(), 0.1);
}

TEST(SoundConfigFile, BytesAreTakenAsTheyAreAndAShortFileLeavesTheRestAtTheirStart) {
  struct Case {
    std::vector<uint8_t> file;
    show::SoundSettings expected;  // device, rate, irq, port
  };
  // The first byte is skipped whatever it holds, and bytes after the sixth are ignored. The port's
  // two bytes count separately: with the high byte missing, 20h gives 0020h.
  const Case cases[] = {
      {{}, {0x00, 0x00, 0, 0x0000}},
      {{0x07}, {0x00, 0x00, 0, 0x0000}},
      {{0x01, 0xC2}, {0xC2, 0x00, 0, 0x0000}},
      {{0x01, 0xC2, 0x06}, {0xC2, 0x06, 0, 0x0000}},
      {{0x01, 0xC2, 0x06, 0x07}, {0xC2, 0x06, 7, 0x0000}},
      {{0x01, 0xC2, 0x06, 0x07, 0x20}, {0xC2, 0x06, 7, 0x0020}},
      {{0x01, 0xC2, 0x06, 0x07, 0x20, 0x02, 0x99, 0x99}, {0xC2, 0x06, 7, 0x0220}},
      {{0xEE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFFFF}},
      {{0x00, 0x3F, 0x12, 0x00, 0x88, 0x03}, {0x3F, 0x12, 0, 0x0388}},
  };
  for (const Case& c : cases) {
    SetupBench b;
    b.t.directory.write(show::CONFIG_FILE_NAME, c.file);
    // No keys are typed here either: even an empty file counts as present and must not open the
    // menus.
    b.run();
    ASSERT_TRUE(b.returned) << c.file.size();
    EXPECT_EQ(b.settings.device_code, c.expected.device_code) << c.file.size();
    EXPECT_EQ(b.settings.rate_code, c.expected.rate_code) << c.file.size();
    EXPECT_EQ(b.settings.irq, c.expected.irq) << c.file.size();
    EXPECT_EQ(b.settings.port, c.expected.port) << c.file.size();
    EXPECT_EQ(b.config_file(), c.file);  // never rewritten
  }
}

TEST(SoundConfigFile, ReadOnlyFileBringsTheMenusBackOnEveryRunAndStaysAsItIs) {
  const std::vector<uint8_t> file{0x01, 0x40, 0x0A, 0x05, 0x40, 0x02};
  for (int run = 0; run < 2; ++run) {
    SetupBench b;
    b.t.directory.write(show::CONFIG_FILE_NAME, file);
    // The file has to be written before it is made read-only. Its 40h and 240h differ from the
    // typed C2h and 220h, so the settings show which source was used.
    chmod(b.t.directory.file(show::CONFIG_FILE_NAME).c_str(), 0444);
    b.type(EXAMPLE_CHOICES);
    b.run();
    ASSERT_TRUE(b.returned);
    EXPECT_EQ(b.settings.device_code, 0xC2);  // this run uses what was chosen
    EXPECT_EQ(b.settings.port, 0x220);
    EXPECT_EQ(b.config_file(), file);  // the new file could not be created over it
  }
}

TEST(SoundConfigFile, UnwritableDirectoryKeepsTheChoicesForThisRunOnly) {
  SetupBench b;
  b.type(EXAMPLE_CHOICES);
  // Without write permission on the directory no file can be created in it, though its contents
  // can still be read.
  chmod(b.t.directory.path().c_str(), 0555);
  b.run();
  // Given back before the first assertion, since ASSERT_TRUE leaves the function when it fails and
  // the directory would stay closed to creating and deleting files.
  chmod(b.t.directory.path().c_str(), 0755);
  ASSERT_TRUE(b.returned);
  EXPECT_EQ(b.settings.device_code, 0xC2);
  if (geteuid() != 0) {
    EXPECT_FALSE(b.config_exists());  // root writes through directory permissions
  }
}

}  // namespace
