// Start-up and the ways out: the module loader, the hex printer, the retrace wait and the
// Right Shift exit.
#include "show/control/start_up.h"

#include <gtest/gtest.h>

#include <fstream>

#include "machine/keyboard.h"
#include "machine/vga.h"
#include "show/assets/pictures.h"
#include "show/control/run_show.h"
#include "show/display/vga_primitives.h"
#include "show/program/dos_calls.h"
#include "show/program/fatal_exit.h"
#include "show/program/memory_map.h"
#include "support/test_pc.h"

using testing_support::TestPc;

namespace {

std::vector<uint8_t> read_data_file(const std::string& name) {
  std::ifstream in(std::string(KORVADIN_DATA_DIR) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Loads the module the way run_show does (after shrinking the program's block); returns whether
// the load came back.
bool load_module(TestPc& t, std::vector<uint8_t>* loaded = nullptr) {
  bool returned = false;
  t.run([&] {
    show::dos::resize(show::PSP_SEGMENT, show::PROGRAM_PARAGRAPHS);
    uint16_t segment = show::load_whole_file(show::MODULE_FILE_NAME);
    returned = true;
    if (loaded) {
      loaded->resize(t.directory.read(show::MODULE_FILE_NAME).size());
      machine::pc().copy_out(loaded->data(), machine::FarPtr{segment, 0}, loaded->size());
    }
  });
  return returned;
}

// What the show needs to get to its pictures: the module, a configuration (so that no menu
// waits for keys) and the animation's stream.
void write_show_files(TestPc& t) {
  t.directory.write(show::MODULE_FILE_NAME, read_data_file("korvadin.000"));
  t.directory.write("korvadin.cfg", {0x01, 0xC2, 0x06, 0x07, 0x20, 0x02});
  t.directory.write("korvadin.001", std::vector<uint8_t>(129 * 8000, 0));
  t.machine.power_off_at(machine::from_seconds(60));  // whatever goes wrong, the test ends
}

std::vector<uint8_t> pattern_bytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + i / 251);
  return bytes;
}

TEST(LoadWholeFile, RejectsSizesWhoseLastReadIsShorterThan68Bytes) {
  struct Case {
    size_t size;
    bool loads;
  };
  for (Case c : {Case{32768, false}, Case{65536, false}, Case{32768 + 1, false}, Case{65536 + 67, false},
                 Case{67, false}, Case{0, false}, Case{68, true}, Case{32768 + 68, true}, Case{100'000, true}}) {
    TestPc t;
    std::vector<uint8_t> file = pattern_bytes(c.size);
    t.directory.write(show::MODULE_FILE_NAME, file);
    std::vector<uint8_t> loaded;
    EXPECT_EQ(load_module(t, &loaded), c.loads) << c.size;
    if (c.loads) {
      EXPECT_EQ(loaded, file) << c.size;
      EXPECT_EQ(t.output, "");
    } else {
      EXPECT_EQ(t.output, "File not found:  korvadin.000") << c.size;
      EXPECT_EQ(t.machine.vga->mode(), machine::Vga::Mode::Text);
    }
  }
}

TEST(LoadWholeFile, MissingOrTooLargeModulesAreNotFound) {
  TestPc missing;
  EXPECT_FALSE(load_module(missing));
  EXPECT_EQ(missing.output, "File not found:  korvadin.000");

  // None fits below 640 KB. The sizes from 0FFFF0h on would need 10000h paragraphs, which a
  // 16-bit count holds as 0: such a block would be read over the rest of memory.
  for (size_t size : {size_t(1'048'576 + 100), size_t(0xFFFF0), size_t(0xFFFFF), size_t(0xFFFEF)}) {
    TestPc too_large;
    too_large.directory.write(show::MODULE_FILE_NAME, pattern_bytes(size));
    EXPECT_FALSE(load_module(too_large)) << size;
    EXPECT_EQ(too_large.output, "File not found:  korvadin.000") << size;
  }
}

TEST(PrintHex16, FourUpperCaseDigitsMostSignificantFirst) {
  for (auto [value, text] : {std::pair{0x0000, "0000"}, {0x00A2, "00A2"}, {0xBEEF, "BEEF"}, {0x1234, "1234"}}) {
    TestPc t;
    t.run([value = value] { show::print_hex16(uint16_t(value)); });
    EXPECT_EQ(t.output, text);
  }
}

TEST(FatalExit, PrintsTheErrorCodeThenTheMessageInTextMode) {
  TestPc t;
  t.run([] {
    show::set_video_mode(show::MODE_CHAINED256);
    show::fatal_exit(" XMS alloc error !\n\r", uint8_t(0xA2));
  });
  EXPECT_EQ(t.output, "00A2 XMS alloc error !\n\r");
  EXPECT_EQ(t.machine.vga->mode(), machine::Vga::Mode::Text);
}

TEST(WaitRetrace, TwoWaitsAreOneRefreshApartAndNeverReturnMidRetrace) {
  TestPc t;
  t.run([&] {
    show::wait_retrace();
    double first = t.seconds();
    show::wait_retrace();  // called at once, during the retrace just begun
    double second = t.seconds();
    show::wait_retrace();
    double refresh = 449.0 * 800.0 / 25'175'000.0;
    EXPECT_NEAR(second - first, refresh, 2e-6);
    EXPECT_NEAR(t.seconds() - second, refresh, 2e-6);
    EXPECT_NEAR(1.0 / refresh, 70.086, 0.001);
  });
}

TEST(MaxScanLine, ThreeShowsOnlyTheFirstHundredRows) {
  TestPc t;
  t.run([] {
    show::set_video_mode(show::MODE_CHAINED256);
    std::vector<uint8_t> picture(show::PICTURE_BYTES, 0);
    std::fill(picture.begin() + 100 * 320, picture.end(), 15);  // rows 100..199 white
    picture[99 * 320] = 4;
    show::copy_picture(picture.data());
    show::set_max_scan_line(0x03);
  });
  machine::Frame frame = t.machine.vga->scan_out();
  for (int line = 0; line < 400; ++line) ASSERT_EQ(frame.rgb[size_t(line) * 320 * 3 + 5 * 3], 0) << line;
  EXPECT_NE(frame.rgb[size_t(399) * 320 * 3], 0);  // row 99 fills the last four lines
}

TEST(RightShiftExit, HeldFromTheStartShowsOneRetraceOfLogoAndEndsSilently) {
  TestPc t;
  write_show_files(t);
  int graphics_frames = 0;
  t.machine.vga->on_retrace = [&] {
    if (t.machine.vga->mode() == machine::Vga::Mode::Chained256) ++graphics_frames;
  };
  t.machine.keyboard->send(0x36);
  t.run([] { show::run_show(); });
  // One retrace of logo; the exit's own steps (stopping the card) may let one more scan out
  // before text mode is back.
  EXPECT_GE(graphics_frames, 1);
  EXPECT_LE(graphics_frames, 2);
  EXPECT_EQ(t.output, "");
  EXPECT_EQ(t.machine.vga->mode(), machine::Vga::Mode::Text);
  EXPECT_LT(t.seconds(), 1.0);
}

TEST(RightShiftExit, PressAndReleaseWithinOneRetraceIsNotSeen) {
  TestPc t;
  write_show_files(t);
  // During the second picture's hold, pressed 2 ms after a retrace and released 5 ms later,
  // well before the next one.
  machine::Time retrace = machine::Vga::retrace_start(315);
  machine::ScheduledCall press(t.machine.clock, [&] { t.machine.keyboard->send(0x36); });
  machine::ScheduledCall release(t.machine.clock, [&] { t.machine.keyboard->send(0xB6); });
  press.schedule(retrace + 2 * machine::MILLISECOND);
  release.schedule(retrace + 7 * machine::MILLISECOND);
  t.machine.power_off_at(machine::from_seconds(12));
  // Still running past the pictures when the machine is switched off.
  EXPECT_EQ(t.run([] { show::run_show(); }), -1);
  EXPECT_EQ(t.output, "");
  EXPECT_EQ(t.machine.vga->mode(), machine::Vga::Mode::Chained256);
}

}  // namespace
