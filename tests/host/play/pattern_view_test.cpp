// The pattern view's rows, read from the module as the player takes it, and the song's message.
#include "host/play/pattern_view.h"

#include "host/play/module_file.h"
#include "play_fixture.h"

namespace play_test {
namespace {

TEST(PatternView, RowsAroundTheCurrentOneAsWideAsTheTerminalAllows) {
  // Cells left as they are here must print as empty: channels 2 and 3 of row 10 come out as dots
  // below.
  host::PatternRows pattern{};
  pattern[10][0] = {0x45, 1, 40, 1, 0x06};  // octave 4, semitone 5: F-4
  pattern[10][1] = {host::PatternCell::NOTE_OFF, 0, host::PatternCell::NO_VOLUME, 0, 0};
  // Commands count from 1 for A, so D is 4. The info byte prints in hex, volume and instrument in
  // decimal.
  pattern[11][3] = {host::PatternCell::NO_NOTE, 0, 12, 'D' - 'A' + 1, 0x0F};
  EXPECT_EQ(host::cell_text(pattern[10][0], 13), "F-4 01 40 A06");
  EXPECT_EQ(host::cell_text(pattern[10][1], 13), "^^^ .. .. ...");
  EXPECT_EQ(host::cell_text(pattern[11][3], 13), "... .. 12 D0F");

  struct Case {
    size_t columns;
    int channels;
    std::string row_10;
  };
  // The row label takes 3 columns and each channel a bar plus its cell. Four full cells need 3 + 4
  // * 14 = 59 columns, so at 50 the effect goes (3 + 4 * 10 = 43), and at 20 only the note stays
  // (3 + 4 * 4 = 19). At 12 even that is too wide, so channels drop off the right: two take 11
  // columns.
  const Case cases[] = {
      {80, 4, "10>|F-4 01 40 A06|^^^ .. .. ...|... .. .. ...|... .. .. ..."},
      {50, 4, "10>|F-4 01 40|^^^ .. ..|... .. ..|... .. .."},
      {20, 4, "10>|F-4|^^^|...|..."},
      {12, 4, "10>|F-4|^^^"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = host::pattern_lines(pattern, 10, c.channels, 5, c.columns);
    ASSERT_EQ(lines.size(), 5u);
    // Five lines centred on row 10 run from row 8 to row 12, so the current row is at index 2.
    EXPECT_EQ(lines[2], c.row_10) << c.columns;
    EXPECT_EQ(lines[0].substr(0, 3), "08 ") << c.columns;
    for (const std::string& line : lines) EXPECT_LE(line.size(), c.columns);
  }
  // Before the first row and after the last the lines are empty.
  std::vector<std::string> top = host::pattern_lines(pattern, 0, 1, 5, 80);
  EXPECT_EQ(top[0], "");
  EXPECT_EQ(top[2].substr(0, 3), "00>");
  // Centred on row 63, the last line would be row 65, past the end of the pattern.
  EXPECT_EQ(host::pattern_lines(pattern, 63, 1, 5, 80)[4], "");
}

TEST(PatternView, ReadsTheModulesPatternsAndMessage) {
  s3m::Module module = one_channel_module();
  module.patterns.resize(2);
  module.patterns[1].rows[5][0] = cell(s3m::note(5, 2), 33, 'C', 0x10);
  // Last row, on a channel the module has switched off: its cell must still be read.
  module.patterns[1].rows[63][2] = cell(s3m::NO_NOTE, 7);
  module.orders = {0, 1, s3m::ORDER_END};
  s3m::Sample empty;
  // The message is made of the instrument names. Blank names at either end are dropped and spaces
  // after a name trimmed, while leading spaces and the blank name in the middle stay.
  for (const char* name : {"", "  Made for the tests  ", "", "by nobody", ""}) {
    module.samples.push_back(empty);
    module.samples.back().name = name;
  }
  module.samples[0].name = "";
  host::ModuleFile converted;
  std::string reason;
  ASSERT_TRUE(host::prepare_module(s3m::write(module), converted, reason)) << reason;

  host::PatternRows pattern = host::read_pattern(converted.image, 1);
  EXPECT_EQ(host::cell_text(pattern[5][0], 13), "D-5 01 33 C10");
  EXPECT_EQ(host::cell_text(pattern[63][2], 13), "... .. 07 ...");
  EXPECT_EQ(host::cell_text(pattern[6][0], 13), "... .. .. ...");
  // A pattern the module lacks is empty.
  EXPECT_EQ(host::cell_text(host::read_pattern(converted.image, 9)[5][0], 13), "... .. .. ...");

  EXPECT_EQ(host::song_message(converted.image), (std::vector<std::string>{"  Made for the tests", "", "by nobody"}));
  // Only the first instrument is left, and its name is blank, so there is no message.
  module.samples.resize(1);
  ASSERT_TRUE(host::prepare_module(s3m::write(module), converted, reason)) << reason;
  EXPECT_TRUE(host::song_message(converted.image).empty());
}

}  // namespace
}  // namespace play_test
