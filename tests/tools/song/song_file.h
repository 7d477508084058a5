// Reading the song the build writes: the file, the parts of it the show's player uses, and the
// rows it plays before it repeats.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "s3m_writer.h"
#include "support/programs.h"

namespace song_test {

inline const std::string SONG_PATH = std::string(KORVADIN_DATA_DIR) + "/korvadin.000";
inline const std::string GENERATOR = testing_support::tool_program("make_song");

inline std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline uint16_t word_at(const std::vector<uint8_t>& image, size_t at) { return image.at(at) | image.at(at + 1) << 8; }
inline uint32_t dword_at(const std::vector<uint8_t>& image, size_t at) {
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

inline const SongFile& song() {
  static const SongFile file(read_file(SONG_PATH));
  return file;
}

// Rows the song plays from its start until it would play a row a second time, walking the order
// list the way the show's player does: markers skipped, a pattern break (C) goes to row 0 of the
// next entry, an order jump (B) to row 0 of its entry, FFh back to the start.
inline int rows_until_repeat(const SongFile& file) {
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

}  // namespace song_test
