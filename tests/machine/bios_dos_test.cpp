// The BIOS keyboard and video services and the DOS services the program uses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/dos.h"
#include "machine/keyboard.h"
#include "support/test_pc.h"

using machine::FarPtr;
using machine::Registers;
using testing_support::TestPc;

namespace {

Registers dos(Registers r) {
  machine::pc().interrupt(0x21, r);
  return r;
}

void put_name(const char* name) {
  size_t length = std::strlen(name);
  for (size_t i = 0; i <= length; ++i) machine::pc().write8(FarPtr{0x3000, uint16_t(i)}, uint8_t(name[i]));
}

// DOS function 3Ch: creates (or empties) a file.
Registers create_file(const char* name) {
  put_name(name);
  Registers r;
  r.ax = 0x3C00;
  r.ds = 0x3000;
  return dos(r);
}

// DOS functions 3Fh and 40h: reads into, or writes from, 2000:0000; the bytes moved.
uint16_t transfer(uint8_t function, uint16_t handle, uint16_t count) {
  Registers r;
  r.ax = uint16_t(function << 8);
  r.bx = handle;
  r.cx = count;
  r.ds = 0x2000;
  return dos(r).ax;
}

Registers open_file(const char* name, uint8_t access = 0) {
  put_name(name);
  Registers r;
  r.ax = uint16_t(0x3D00 | access);
  r.ds = 0x3000;
  return dos(r);
}

TEST(BiosKeyboard, KeysReachTheTypeAheadBufferAndShiftFlags) {
  TestPc t;
  t.run([&] {
    for (uint8_t byte : {0x36, 0x01, 0x81, 0xE0, 0x48, 0xE0, 0xC8, 0x1C, 0x9C}) t.machine.keyboard->send(byte);
    machine::pc().cpu_cycles(66'000 * 20);                            // 20 ms: the bytes arrive 1 ms apart
    EXPECT_EQ(machine::pc().read8(FarPtr{0x40, 0x17}) & 0x01, 0x01);  // Right Shift still held
    std::vector<uint16_t> keys;
    for (;;) {
      Registers r;
      r.ax = 0x0100;
      machine::pc().interrupt(0x16, r);
      if (r.zero) break;
      r.ax = 0x0000;
      machine::pc().interrupt(0x16, r);
      keys.push_back(r.ax);
    }
    EXPECT_EQ(keys, (std::vector<uint16_t>{0x011B, 0x4800, 0x1C0D}));
    t.machine.keyboard->send(0xB6);
    machine::pc().cpu_cycles(66'000 * 2);
    EXPECT_EQ(machine::pc().read8(FarPtr{0x40, 0x17}) & 0x01, 0x00);
  });
}

TEST(BiosKeyboard, ReadKeyWaitsForAKey) {
  TestPc t;
  machine::ScheduledCall press(t.machine.clock, [&] { t.machine.keyboard->send(0x39); });
  press.schedule(machine::from_seconds(0.5));
  t.run([&] {
    Registers r;
    machine::pc().interrupt(0x16, r);
    EXPECT_EQ(r.ax, 0x3920);
    EXPECT_NEAR(t.seconds(), 0.5, 0.01);
  });
}

TEST(DosMemory, AllocatesFromWhatTheProgramGivesBack) {
  TestPc t;
  t.run([&] {
    Registers r;
    r.ax = 0x4800;
    r.bx = 0x1000;
    r = dos(r);
    EXPECT_TRUE(r.carry);  // the program owns all memory until it shrinks its block
    r = Registers{};
    r.ax = 0x4A00;
    r.es = 0x0800;
    r.bx = 0x6680;
    EXPECT_FALSE(dos(r).carry);
    r = Registers{};
    r.ax = 0x4800;
    r.bx = 0x1000;
    r = dos(r);
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(r.ax, 0x0800 + 0x6680 + 1);
    uint16_t first = r.ax;
    r = Registers{};
    r.ax = 0x4800;
    r.bx = 0xFFFF;
    r = dos(r);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 8);
    EXPECT_EQ(r.bx, 0xA000 - (first + 0x1000) - 1);  // the largest block left
  });
}

TEST(DosFiles, ReadSeekAndWriteInTheCurrentDirectory) {
  TestPc t;
  t.directory.write("data.bin", {1, 2, 3, 4, 5, 6, 7, 8});
  t.run([&] {
    Registers r = open_file("DATA.BIN");  // DOS names are case-insensitive
    ASSERT_FALSE(r.carry);
    uint16_t handle = r.ax;
    r = Registers{};
    r.ax = 0x4202;
    r.bx = handle;
    r = dos(r);
    EXPECT_EQ(r.ax, 8);
    r = Registers{};
    r.ax = 0x4200;
    r.bx = handle;
    r.dx = 2;
    dos(r);
    r = Registers{};
    r.ax = 0x3F00;
    r.bx = handle;
    r.cx = 100;
    r.ds = 0x2000;
    r = dos(r);
    EXPECT_EQ(r.ax, 6);
    EXPECT_EQ(machine::pc().read8(FarPtr{0x2000, 0}), 3);
    r = create_file("new.cfg");
    ASSERT_FALSE(r.carry);
    uint16_t out = r.ax;
    r = Registers{};
    r.ax = 0x4000;
    r.bx = out;
    r.cx = 3;
    r.ds = 0x2000;
    EXPECT_EQ(dos(r).ax, 3);
  });
  EXPECT_EQ(t.directory.read("new.cfg"), (std::vector<uint8_t>{3, 4, 5}));
}

TEST(DosFiles, NamesWithPathsOrDrivesAreNotFound) {
  TestPc t;
  t.directory.write("inside", {1});
  for (const char* name : {"../inside", "/etc/passwd", "C:inside", "sub\\inside", "..", "*.*", ""}) {
    t.run([&] {
      Registers r = open_file(name);
      EXPECT_TRUE(r.carry) << name;
      EXPECT_EQ(r.ax, 2) << name;
    });
  }
}

Registers write_bytes(uint16_t handle, uint16_t count) {
  Registers r;
  r.ax = 0x4000;
  r.bx = handle;
  r.cx = count;
  r.ds = 0x2000;
  return dos(r);
}

// A file the host cannot keep is still the program's for the run, in memory; the front end
// hears why it was not saved, and can read what the program wrote.
TEST(DosFiles, AReadOnlyFileCannotBeOpenedForWritingOrReplaced) {
  TestPc t;
  t.directory.write("locked.cfg", {1, 2});
  chmod(t.directory.file("locked.cfg").c_str(), 0444);
  std::vector<std::string> heard;
  t.machine.dos->on_file_not_saved = [&](const std::string& name, const std::string& why) {
    heard.push_back(name + ": " + why);
  };
  t.run([&] {
    EXPECT_TRUE(open_file("locked.cfg", 2).carry);
    EXPECT_FALSE(open_file("locked.cfg", 0).carry);
    machine::pc().write8(FarPtr{0x2000, 0}, 7);
    Registers r = create_file("locked.cfg");
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(write_bytes(r.ax, 1).ax, 1);
  });
  EXPECT_EQ(t.directory.read("locked.cfg"), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(heard, (std::vector<std::string>{"locked.cfg: it is read-only"}));
  FILE* seen = t.machine.dos->open_host_file("locked.cfg", "rb");
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(fgetc(seen), 7);
  fclose(seen);
}

// Links in the directory are followed while they stay in it (by a relative path: an absolute one
// cannot be told to stay); one that leads out is no file,
// for reading and for creating (a dangling link out must not create its target).
TEST(DosFiles, NoLinkLeadsOutOfTheDirectory) {
  TestPc t;
  testing_support::ScratchDirectory outside;
  outside.write("secret.cfg", {9, 9});
  t.directory.write("inside.bin", {1, 2, 3});
  std::filesystem::create_symlink("inside.bin", t.directory.file("alias.bin"));
  std::filesystem::create_symlink(outside.file("secret.cfg"), t.directory.file("secret.cfg"));
  std::filesystem::create_symlink(outside.file("made.cfg"), t.directory.file("made.cfg"));
  t.run([&] {
    EXPECT_FALSE(open_file("alias.bin").carry);
    Registers r = open_file("secret.cfg");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 2);
    EXPECT_FALSE(create_file("made.cfg").carry);  // in memory, for this run only
  });
  EXPECT_FALSE(std::filesystem::exists(outside.file("made.cfg")));
  EXPECT_EQ(outside.read("secret.cfg"), (std::vector<uint8_t>{9, 9}));
  EXPECT_EQ(t.machine.dos->open_host_file("secret.cfg", "r+b"), nullptr);
}

// What a front end uses to follow the program's saved answers: a hidden file is not found
// until the program creates it anew, and every write names the file it went to.
TEST(DosFiles, AHiddenFileIsNotFoundUntilCreatedAndWritesAreReported) {
  TestPc t;
  t.directory.write("answers.cfg", {1, 2});
  t.machine.dos->hide_file("ANSWERS.CFG");
  std::vector<std::string> written;
  t.machine.dos->on_file_written = [&](const std::string& name) { written.push_back(name); };
  t.run([&] {
    Registers r = open_file("answers.cfg", 2);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 2);
    r = create_file("Answers.Cfg");
    ASSERT_FALSE(r.carry);
    transfer(0x40, r.ax, 1);
    EXPECT_FALSE(open_file("answers.cfg", 2).carry);  // the program's own file now
  });
  EXPECT_EQ(written, (std::vector<std::string>{"Answers.Cfg"}));
  EXPECT_EQ(t.directory.read("answers.cfg").size(), 1u);
}

// An installed show: the shared data files are seen beside the user's own, read-only, and
// whatever the program writes lands in its own directory, which wins where both have a name.
TEST(DosFiles, TheDataDirectoryIsSeenReadOnlyAndWritesStayInTheDirectory) {
  testing_support::ScratchDirectory data;
  data.write("song.dat", {7, 7, 7});
  data.write("both.cfg", {1});
  machine::MachineConfig config;
  config.dos_data_directory = data.path();
  TestPc t(config);
  t.directory.write("both.cfg", {2, 2});
  t.run([&] {
    Registers r = open_file("SONG.DAT");
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(transfer(0x3F, r.ax, 10), 3);
    r = open_file("song.dat", 2);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 5);
    EXPECT_TRUE(open_file("missing.dat").carry);
    r = create_file("song.dat");  // the program's own copy now hides the shared one
    ASSERT_FALSE(r.carry);
    transfer(0x40, r.ax, 1);
    r = open_file("both.cfg");
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(transfer(0x3F, r.ax, 10), 2);
  });
  EXPECT_EQ(data.read("song.dat"), (std::vector<uint8_t>{7, 7, 7}));
  EXPECT_EQ(t.directory.read("song.dat"), (std::vector<uint8_t>{7}));
  EXPECT_EQ(t.machine.dos->host_path("song.dat"), t.directory.file("song.dat"));
}

TEST(DosOutput, CharactersAndStringsGoToTheOutputAndTheTextScreen) {
  TestPc t;
  int status = t.run([&] {
    Registers r;
    r.ax = 0x0200;
    r.dx = 'A';
    dos(r);
    const char text[] = "bc\n\r$ignored";
    for (size_t i = 0; i < sizeof text; ++i) machine::pc().write8(FarPtr{0x3000, uint16_t(i)}, uint8_t(text[i]));
    r.ax = 0x0900;
    r.ds = 0x3000;
    r.dx = 0;
    dos(r);
    r.ax = 0x4C07;
    dos(r);
    ADD_FAILURE() << "DOS function 4Ch returned";
  });
  EXPECT_EQ(status, 7);
  EXPECT_EQ(t.output, "Abc\n\r");
}

}  // namespace
