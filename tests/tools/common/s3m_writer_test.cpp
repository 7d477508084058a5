// The S3M writer: the bytes it lays out are read back field by field, and a general-purpose
// player (libopenmpt) must accept the result and play it for the expected time.
#include "s3m_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <libopenmpt/libopenmpt.hpp>

namespace {

// Builds a small module in memory, has s3m::write turn it into a file image, and checks that image
// at fixed offsets. small_module supplies the input of each test but the empty-pattern one, which
// calls pack_pattern directly. word_at and dword_at read little-endian numbers without a bounds
// check, so the caller must know that the offset lies inside the image. The pointer tables count
// in paragraphs of 16 bytes, hence the 16 * in front of those reads. unpack_pattern undoes the
// packing, and same_cell decides whether a cell came through unchanged.
uint16_t word_at(const std::vector<uint8_t>& image, size_t at) { return image[at] | image[at + 1] << 8; }
uint32_t dword_at(const std::vector<uint8_t>& image, size_t at) {
  return word_at(image, at) | word_at(image, at + 2) << 16;
}

// Reads back a packed pattern at a byte offset the way a player does.
s3m::Pattern unpack_pattern(const std::vector<uint8_t>& image, size_t at) {
  s3m::Pattern pattern;
  // Skips the two-byte packed length; the row ends alone decide where reading stops, and at()
  // throws if they run past the image.
  size_t pos = at + 2;
  for (auto& row : pattern.rows) {
    // A zero byte ends the row, so cells that have no entry keep the defaults of s3m::Cell.
    while (uint8_t what = image.at(pos++)) {
      s3m::Cell& cell = row[what & 0x1F];
      // The top three bits tell which groups follow, in this fixed order. 0xE3, for instance, is
      // channel 3 with note, instrument, volume, command and info: five more bytes.
      if (what & 0x20) {
        cell.note = image.at(pos++);
        cell.instrument = image.at(pos++);
      }
      if (what & 0x40) cell.volume = image.at(pos++);
      if (what & 0x80) {
        cell.command = image.at(pos++);
        cell.info = image.at(pos++);
      }
    }
  }
  return pattern;
}

// The info byte counts only beside a command: two cells with command 0 are equal whatever their
// info.
bool same_cell(const s3m::Cell& a, const s3m::Cell& b) {
  return a.note == b.note && a.instrument == b.instrument && a.volume == b.volume && a.command == b.command &&
         (a.command == 0 || a.info == b.info);
}

s3m::Sample square_sample(size_t bytes) {
  s3m::Sample sample;
  sample.name = "square";
  // One period is 32 bytes, 16 high and 16 low around the 0x80 midpoint; 256 bytes make 8 whole
  // periods, so the loop joins without a jump.
  for (size_t i = 0; i < bytes; ++i) sample.data.push_back(i % 32 < 16 ? 0xC0 : 0x40);
  sample.loop = true;
  sample.loop_start = 0;
  sample.loop_end = static_cast<uint32_t>(bytes);
  return sample;
}

// Two patterns, two samples, one marker; pattern 1 ends early with a pattern break.
s3m::Module small_module() {
  s3m::Module module;
  module.title = "writer test";
  module.initial_speed = 6;
  module.initial_tempo = 125;
  module.samples.push_back(square_sample(256));
  s3m::Sample hit;
  hit.name = "one shot";
  // Six bytes do not fill a paragraph, which leaves ten padding bytes for the header test to
  // check.
  hit.data = {0x80, 0xFF, 0x00, 0x90, 0x70, 0x80};
  hit.volume = 40;
  hit.c2spd = 16726;
  module.samples.push_back(hit);
  module.patterns.resize(2);
  s3m::Pattern& first = module.patterns[0];
  // These cells mix present and absent fields and reach the last channel (31) and the last row
  // (63), so each optional group is packed both with and without the others.
  first.rows[0][0] = {s3m::note(4, 0), 1, s3m::NO_VOLUME, 0, 0};
  first.rows[0][3] = {s3m::note(5, 11), 2, 33, s3m::command('D'), 0x0F};
  first.rows[17][31] = {s3m::NO_NOTE, 0, 64, 0, 0};
  first.rows[63][7] = {s3m::NOTE_OFF, 0, s3m::NO_VOLUME, 0, 0};
  first.rows[40][2] = {s3m::NO_NOTE, 0, s3m::NO_VOLUME, s3m::command('J'), 0x37};
  // The break sits on row 15, so 16 rows of this pattern are played; the expected duration depends
  // on it.
  module.patterns[1].rows[15][0] = {s3m::NO_NOTE, 0, s3m::NO_VOLUME, s3m::command('C'), 0};
  module.orders = {0, s3m::ORDER_MARKER, 1, s3m::ORDER_END};
  return module;
}

TEST(S3mWriter, HeaderFieldsAndTablesReadBack) {
  const s3m::Module module = small_module();
  const std::vector<uint8_t> image = s3m::write(module);

  // Building the string from a bare pointer stops at the first zero byte, so this also checks that
  // the title is terminated.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data())), "writer test");
  EXPECT_EQ(image[0x1C], 0x1A);
  EXPECT_EQ(std::string(image.begin() + 0x2C, image.begin() + 0x30), "SCRM");
  EXPECT_EQ(word_at(image, 0x20), 4);  // order count
  EXPECT_EQ(word_at(image, 0x22), 2);  // instruments
  EXPECT_EQ(word_at(image, 0x24), 2);  // patterns
  EXPECT_EQ(word_at(image, 0x2A), s3m::FORMAT_UNSIGNED);
  EXPECT_EQ(image[0x31], 6);
  EXPECT_EQ(image[0x32], 125);
  for (int channel = 0; channel < s3m::MAX_CHANNELS; ++channel)
    EXPECT_EQ(image[0x40 + channel], module.channel_settings[channel]) << channel;
  // The four order bytes end at 0x64, where the pointer table starts: two bytes per sample, then
  // two per pattern.
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 0x60, image.begin() + 0x64), module.orders);

  // Every parapointer lands inside the image; the sample headers carry their fields.
  for (size_t i = 0; i < module.samples.size(); ++i) {
    const size_t header = 16 * word_at(image, 0x64 + 2 * i);
    const s3m::Sample& sample = module.samples[i];
    // Stops the test here if the 0x50-byte header does not fit, since the reads below are
    // unchecked.
    ASSERT_LT(header + 0x50, image.size());
    EXPECT_EQ(image[header], 1);
    EXPECT_EQ(std::string(image.begin() + header + 0x4C, image.begin() + header + 0x50), "SCRS");
    EXPECT_EQ(dword_at(image, header + 0x10), sample.data.size());
    EXPECT_EQ(dword_at(image, header + 0x14), sample.loop ? sample.loop_start : 0);
    EXPECT_EQ(dword_at(image, header + 0x18), sample.loop ? sample.loop_end : 0);
    EXPECT_EQ(image[header + 0x1C], sample.volume);
    EXPECT_EQ(image[header + 0x1F], sample.loop ? 1 : 0);
    EXPECT_EQ(dword_at(image, header + 0x20), sample.c2spd);
    // The data pointer has 24 bits, with its high byte at 0x0D ahead of the low word at 0x0E, and
    // counts paragraphs too.
    const size_t data = 16 * (image[header + 0x0D] << 16 | word_at(image, header + 0x0E));
    ASSERT_LE(data + sample.data.size(), image.size());
    EXPECT_TRUE(std::equal(sample.data.begin(), sample.data.end(), image.begin() + data)) << sample.name;
    // The bytes after a sample are silence up to the next paragraph.
    for (size_t pad = data + sample.data.size(); pad % 16; ++pad) EXPECT_EQ(image[pad], 0x80);
  }
}

TEST(S3mWriter, PatternsReadBackCellForCell) {
  const s3m::Module module = small_module();
  const std::vector<uint8_t> image = s3m::write(module);
  for (size_t p = 0; p < module.patterns.size(); ++p) {
    // Pattern pointers follow the sample pointers: with two samples they stand at 0x68 and 0x6A.
    const size_t at = 16 * word_at(image, 0x64 + 2 * module.samples.size() + 2 * p);
    // The stored length includes its own two bytes, as pack_pattern returns them at the front of
    // its result.
    EXPECT_EQ(word_at(image, at), s3m::pack_pattern(module.patterns[p]).size());
    const s3m::Pattern read = unpack_pattern(image, at);
    for (int row = 0; row < s3m::ROWS_PER_PATTERN; ++row)
      for (int channel = 0; channel < s3m::MAX_CHANNELS; ++channel)
        EXPECT_TRUE(same_cell(read.rows[row][channel], module.patterns[p].rows[row][channel]))
            << "pattern " << p << " row " << row << " channel " << channel;
  }
}

TEST(S3mWriter, EmptyPatternIsSixtyFourRowEnds) {
  const std::vector<uint8_t> packed = s3m::pack_pattern(s3m::Pattern{});
  ASSERT_EQ(packed.size(), 2u + 64u);
  EXPECT_EQ(word_at(packed, 0), 66);
  EXPECT_TRUE(std::all_of(packed.begin() + 2, packed.end(), [](uint8_t b) { return b == 0; }));
}

TEST(S3mWriter, OddOrderListGainsAnEnd) {
  s3m::Module module = small_module();
  module.orders = {0, 1, 0};
  const std::vector<uint8_t> image = s3m::write(module);
  // Three orders are filled up to an even four; the added one lands at 0x60 + 3.
  EXPECT_EQ(word_at(image, 0x20), 4);
  EXPECT_EQ(image[0x63], s3m::ORDER_END);
}

TEST(S3mWriter, SignedFormatFlipsTheSampleBytes) {
  s3m::Module module = small_module();
  module.file_format = s3m::FORMAT_SIGNED;
  const std::vector<uint8_t> image = s3m::write(module);
  // The second pointer belongs to the one-shot sample, whose first bytes 0x80, 0xFF, 0x00 show the
  // flip of the top bit: 0x00, 0x7F, 0x80.
  const size_t header = 16 * word_at(image, 0x64 + 2);
  const size_t data = 16 * word_at(image, header + 0x0E);
  EXPECT_EQ(word_at(image, 0x2A), s3m::FORMAT_SIGNED);
  EXPECT_EQ(image[data + 0], 0x00);
  EXPECT_EQ(image[data + 1], 0x7F);
  EXPECT_EQ(image[data + 2], 0x80);
}

TEST(S3mWriter, RejectsWhatTheFormatCannotHold) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*spoil)(s3m::Module&);
  };
  const Case cases[] = {
      {"no samples", [](s3m::Module& m) { m.samples.clear(); }},
      {"100 samples", [](s3m::Module& m) { m.samples.resize(100, m.samples[0]); }},
      {"no patterns",
       [](s3m::Module& m) {
         // The orders go as well, or they would still name patterns that are gone and the write
         // could fail for that reason instead.
         m.patterns.clear();
         m.orders = {s3m::ORDER_END};
       }},
      {"order names a missing pattern",
       [](s3m::Module& m) {
         // With two patterns, 0 and 1 are valid and 2 is the first missing one.
         m.orders = {0, 2};
       }},
      {"loop end past the data", [](s3m::Module& m) { m.samples[0].loop_end = 257; }},
      {"empty loop", [](s3m::Module& m) { m.samples[0].loop_start = m.samples[0].loop_end; }},
      {"sample volume 65", [](s3m::Module& m) { m.samples[1].volume = 65; }},
      {"C2Spd 0", [](s3m::Module& m) { m.samples[1].c2spd = 0; }},
      {"semitone 12", [](s3m::Module& m) { m.patterns[0].rows[1][0].note = 0x4C; }},
      {"missing instrument", [](s3m::Module& m) { m.patterns[0].rows[1][0].instrument = 3; }},
      {"cell volume 65", [](s3m::Module& m) { m.patterns[0].rows[1][0].volume = 65; }},
      {"command 27", [](s3m::Module& m) { m.patterns[0].rows[1][0].command = 27; }},
      {"file format 3", [](s3m::Module& m) { m.file_format = 3; }},
  };
  for (const Case& c : cases) {
    // A fresh module for each case keeps one case's damage from causing the next one's exception.
    s3m::Module module = small_module();
    c.spoil(module);
    EXPECT_THROW(s3m::write(module), s3m::WriteError) << c.what;
  }
}

TEST(S3mWriter, GeneralPlayerLoadsAndTimesTheModule) {
  const std::vector<uint8_t> image = s3m::write(small_module());
  openmpt::module player(image);
  EXPECT_EQ(player.get_num_channels(), 8);
  EXPECT_EQ(player.get_num_samples(), 2);
  EXPECT_EQ(player.get_metadata("title"), "writer test");
  EXPECT_EQ(player.get_order_pattern(0), 0);
  // The marker keeps its place in the order list, so pattern 1 is found at position 2.
  EXPECT_EQ(player.get_order_pattern(2), 1);
  EXPECT_EQ(player.get_pattern_num_rows(1), 64);
  // 64 rows, then 16 rows up to the break, at 6 ticks of 1/50 s each.
  EXPECT_NEAR(player.get_duration_seconds(), (64 + 16) * 6 / 50.0, 1e-6);
  // It makes sound.
  std::vector<int16_t> left(4800), right(4800);
  // 4800 frames at 48000 Hz are 0.1 s, less than the 0.12 s of the first row, so the sound must
  // come from the notes in row 0.
  ASSERT_EQ(player.read(48000, left.size(), left.data(), right.data()), left.size());
  EXPECT_GT(*std::max_element(left.begin(), left.end()), 1000);
}

}  // namespace
