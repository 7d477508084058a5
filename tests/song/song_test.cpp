// The show's song as the build writes it: reproducible, accepted and timed by a general-purpose
// player (libopenmpt), within what the show's own loader, player and mixer can take, and using
// the effects the player offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <set>
#include <string>
#include <vector>

#include "s3m_writer.h"
#include "show/control/memory_map.h"

namespace {

const std::string SONG_PATH = std::string(KORVADIN_DATA_DIR) + "/korvadin.000";
const std::string GENERATOR = std::string(KORVADIN_BINARY_DIR) + "/tools/make_song";

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

uint16_t word_at(const std::vector<uint8_t>& image, size_t at) { return image.at(at) | image.at(at + 1) << 8; }
uint32_t dword_at(const std::vector<uint8_t>& image, size_t at) {
  return word_at(image, at) | word_at(image, at + 2) << 16;
}

// The parts of the file the show's player reads.
struct SampleHeader {
  size_t data_at;
  uint32_t length, loop_begin, loop_end, c2spd;
  bool looped;
};

struct SongFile {
  std::vector<uint8_t> image;
  std::vector<uint8_t> orders;
  std::vector<SampleHeader> samples;
  std::vector<size_t> patterns_at;
  std::vector<int> left_channels, right_channels;

  explicit SongFile(std::vector<uint8_t> bytes) : image(std::move(bytes)) {
    const uint16_t order_count = word_at(image, 0x20);
    const uint16_t sample_count = word_at(image, 0x22);
    const uint16_t pattern_count = word_at(image, 0x24);
    orders.assign(image.begin() + 0x60, image.begin() + 0x60 + order_count);
    const size_t pointers = 0x60 + order_count;
    for (int i = 0; i < sample_count; ++i) {
      const size_t at = 16 * word_at(image, pointers + 2 * i);
      samples.push_back({16 * (size_t{image.at(at + 0x0D)} << 16 | word_at(image, at + 0x0E)),
                         dword_at(image, at + 0x10), dword_at(image, at + 0x14), dword_at(image, at + 0x18),
                         dword_at(image, at + 0x20), (image.at(at + 0x1F) & 1) != 0});
    }
    for (int i = 0; i < pattern_count; ++i)
      patterns_at.push_back(16 * word_at(image, pointers + 2 * (sample_count + i)));
    for (int channel = 0; channel < s3m::MAX_CHANNELS; ++channel) {
      const uint8_t setting = image[0x40 + channel];
      if (setting & 0x80) continue;
      ((setting & 0x7F) < 8 ? left_channels : right_channels).push_back(channel);
    }
  }

  // Calls `visit(row, channel, cell)` for every entry of a pattern.
  template <typename Visit>
  void for_each_entry(size_t pattern, Visit visit) const {
    size_t pos = patterns_at.at(pattern) + 2;
    for (int row = 0; row < s3m::ROWS_PER_PATTERN; ++row) {
      while (uint8_t what = image.at(pos++)) {
        s3m::Cell cell;
        if (what & 0x20) cell.note = image.at(pos++), cell.instrument = image.at(pos++);
        if (what & 0x40) cell.volume = image.at(pos++);
        if (what & 0x80) cell.command = image.at(pos++), cell.info = image.at(pos++);
        visit(row, what & 0x1F, cell);
      }
    }
  }
};

const SongFile& song() {
  static const SongFile file(read_file(SONG_PATH));
  return file;
}

TEST(Song, GeneratorWritesTheSameBytesEveryRun) {
  const std::string first = testing::TempDir() + "song_first.s3m";
  const std::string second = testing::TempDir() + "song_second.s3m";
  ASSERT_EQ(std::system(("'" + GENERATOR + "' '" + first + "'").c_str()), 0);
  ASSERT_EQ(std::system(("'" + GENERATOR + "' '" + second + "'").c_str()), 0);
  const std::vector<uint8_t> a = read_file(first), b = read_file(second);
  ASSERT_GT(a.size(), 1000u);
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a == song().image) << "the build's copy differs from a fresh one";
}

TEST(Song, GeneratorRejectsAMissingOrUnwritableOutput) {
  EXPECT_NE(std::system(("'" + GENERATOR + "' 2>/dev/null").c_str()), 0);
  EXPECT_NE(std::system(("'" + GENERATOR + "' /nonexistent-dir/song.s3m 2>/dev/null").c_str()), 0);
}

// Rows the song plays from its start until it would play a row a second time, walking the order
// list the way the show's player does: markers skipped, a pattern break (C) goes to row 0 of the
// next entry, an order jump (B) to row 0 of its entry, FFh back to the start.
int rows_until_repeat(const SongFile& file) {
  std::set<std::pair<size_t, int>> played;
  size_t order = 0;
  int rows = 0;
  for (;;) {
    while (file.orders.at(order) == s3m::ORDER_MARKER) ++order;
    if (file.orders[order] == s3m::ORDER_END) {
      order = 0;
      continue;
    }
    int break_row = s3m::ROWS_PER_PATTERN - 1;
    size_t next = order + 1;
    file.for_each_entry(file.orders[order], [&](int row, int, const s3m::Cell& cell) {
      if (row > break_row) return;
      if (cell.command == s3m::command('C')) break_row = row;
      if (cell.command == s3m::command('B')) break_row = row, next = cell.info;
    });
    for (int row = 0; row <= break_row; ++row) {
      if (!played.insert({order, row}).second) return rows;
      ++rows;
    }
    order = next;
  }
}

TEST(Song, GeneralPlayerPlaysItForTwoToThreeMinutes) {
  openmpt::module player(song().image);
  EXPECT_GE(player.get_duration_seconds(), 120.0);
  EXPECT_LE(player.get_duration_seconds(), 180.0);
  EXPECT_EQ(player.get_num_channels(), static_cast<int>(song().left_channels.size() + song().right_channels.size()));
  EXPECT_FALSE(song().left_channels.empty());
  EXPECT_FALSE(song().right_channels.empty());

  // Every row the walk of the order list expects, libopenmpt plays, and no other.
  std::set<std::pair<int, int>> visited;
  std::vector<float> frames(64);
  while (player.read(22050, frames.size(), frames.data()) > 0)
    visited.insert({player.get_current_order(), player.get_current_row()});
  const int expected_rows = rows_until_repeat(song());
  EXPECT_GT(expected_rows, 16 * 64);
  EXPECT_EQ(static_cast<int>(visited.size()), expected_rows);
}

// Peak of the song mixed to one channel, in units of one channel playing a full-scale sample at
// volume 64 (the player's mixer sums channels in those units). Channels not in `heard` are muted.
double peak_in_channel_units(const std::vector<uint8_t>& image, const std::vector<int>& heard) {
  auto render = [](std::vector<uint8_t> bytes, const std::vector<int>* only) {
    bytes[0x33] &= 0x7F;  // mono: every channel in the middle, so the sum is plain
    openmpt::module_ext player(bytes);
    auto* interactive = static_cast<openmpt::ext::interactive*>(player.get_interface(openmpt::ext::interactive_id));
    if (only) {
      for (int channel = 0; channel < player.get_num_channels(); ++channel)
        interactive->set_channel_mute_status(channel, std::find(only->begin(), only->end(), channel) == only->end());
    }
    player.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    player.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, 0);
    std::vector<float> frames(1024);
    double peak = 0.0;
    while (size_t count = player.read(22050, frames.size(), frames.data()))
      for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<double>(frames[i])));
    return peak;
  };
  // The same header and channels with one full-scale square wave instead of the song.
  s3m::Module reference;
  reference.master_volume = image[0x33];
  reference.global_volume = image[0x30];
  std::copy(image.begin() + 0x40, image.begin() + 0x60, reference.channel_settings.begin());
  s3m::Sample square;
  for (int i = 0; i < 4096; ++i) square.data.push_back(i % 2048 < 1024 ? 0xFF : 0x01);
  square.loop = true;
  square.loop_end = 4096;
  reference.samples = {square};
  reference.patterns.resize(1);
  reference.patterns[0].rows[0][0] = {s3m::note(4, 0), 1, 64, 0, 0};
  reference.orders = {0, s3m::ORDER_END};
  return render(image, &heard) / render(s3m::write(reference), nullptr) * 127.0 / 128.0;
}

TEST(Song, FitsTheMixersHeadroom) {
  // The show's mixer on a mono Sound Blaster sums all channels into a window of +-341 sample
  // units around zero (2.66 full-scale channels) and clips beyond it; stereo does the same per
  // side. A little room is left for the player's timing, which differs by a tick here and there.
  const double limit = 2.55;
  std::vector<int> all = song().left_channels;
  all.insert(all.end(), song().right_channels.begin(), song().right_channels.end());
  const double mono = peak_in_channel_units(song().image, all);
  const double left = peak_in_channel_units(song().image, song().left_channels);
  const double right = peak_in_channel_units(song().image, song().right_channels);
  EXPECT_LE(mono, limit);
  EXPECT_LE(left, limit);
  EXPECT_LE(right, limit);
  // And it is not needlessly quiet.
  EXPECT_GE(mono, 2.0);
  RecordProperty("peak_mono", std::to_string(mono));
}

TEST(Song, FitsTheShowsLoaderMemoryAndPlayer) {
  const SongFile& file = song();
  // The loader reads 32 KB at a time and takes a last read of fewer than 68 bytes for a failure.
  EXPECT_GE(file.image.size() % 32768, 68u);
  // The module shares the memory above the program with the player's mixing buffers (at most
  // 48,128 bytes) and the DOS memory control blocks.
  constexpr size_t CONVENTIONAL_TOP_PARAGRAPH = 0xA000;
  const size_t free_bytes = (CONVENTIONAL_TOP_PARAGRAPH - show::PSP_SEGMENT - show::PROGRAM_PARAGRAPHS) * 16;
  EXPECT_LE(file.image.size() + 48128 + 3 * 16, free_bytes);

  ASSERT_FALSE(file.samples.empty());
  ASSERT_LE(file.samples.size(), 99u);
  for (size_t i = 0; i < file.samples.size(); ++i) {
    const SampleHeader& sample = file.samples[i];
    SCOPED_TRACE("sample " + std::to_string(i + 1));
    // The player keeps lengths, loop points and C2Spd in 16 bits.
    EXPECT_LT(sample.length, 65536u);
    EXPECT_GT(sample.c2spd, 3495u);
    EXPECT_LT(sample.c2spd, 65536u);
    ASSERT_LE(sample.data_at + sample.length, file.image.size());
    const uint8_t* data = &file.image[sample.data_at];
    // The mixer reads up to 1,280 bytes past the end before it tests it: a loop goes on past its
    // end, a one-shot ends in silence, so nothing else is heard there.
    constexpr uint32_t OVERRUN = 1280;
    if (sample.looped) {
      ASSERT_LT(sample.loop_begin, sample.loop_end);
      ASSERT_LE(sample.loop_end + OVERRUN, sample.length);
      const uint32_t loop_length = sample.loop_end - sample.loop_begin;
      for (uint32_t k = 0; k < OVERRUN; ++k)
        ASSERT_EQ(data[sample.loop_end + k], data[sample.loop_begin + k % loop_length]) << "byte " << k;
    } else {
      ASSERT_GE(sample.length, OVERRUN);
      for (uint32_t k = sample.length - OVERRUN; k < sample.length; ++k) ASSERT_EQ(data[k], 0x80) << "byte " << k;
    }
  }
}

TEST(Song, ShowsOffEveryEffectThePlayerHas) {
  const SongFile& file = song();
  std::set<std::string> used;
  std::set<int> volumes_out_of_range;
  for (size_t pattern = 0; pattern < file.patterns_at.size(); ++pattern) {
    file.for_each_entry(pattern, [&](int, int, const s3m::Cell& cell) {
      if (cell.volume != s3m::NO_VOLUME && cell.volume > 64) volumes_out_of_range.insert(cell.volume);
      if (cell.command == 0) return;
      std::string name(1, static_cast<char>('A' + cell.command - 1));
      if (name == "S") name += "0123456789ABCDEF"[cell.info >> 4];
      used.insert(name);
    });
  }
  for (const char* effect : {"A", "B", "C", "D", "E", "F", "G", "H", "J", "K", "L", "O", "Q", "SC", "SD", "SE", "T"})
    EXPECT_TRUE(used.count(effect)) << effect;
  EXPECT_TRUE(volumes_out_of_range.empty());
  EXPECT_NE(std::find(file.orders.begin(), file.orders.end(), s3m::ORDER_MARKER), file.orders.end());
  EXPECT_NE(std::find(file.orders.begin(), file.orders.end(), s3m::ORDER_END), file.orders.end());
}

}  // namespace
