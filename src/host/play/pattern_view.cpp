/*
 * Unpacks a pattern from the raw module image and lays it out as text for the terminal.
 * read_pattern fills a fixed grid of rows and channels, and pattern_lines chooses a cell width,
 * then calls cell_text for the cells it shows. song_message is separate and reads only the
 * instrument names. Nothing is kept between calls.
 */
#include "host/play/pattern_view.h"

#include <algorithm>
#include <cstdio>

#include "host/play/s3m_file.h"

namespace host {

namespace {

using s3m_file::get16;
using s3m_file::get8;

// A packed cell opens with one byte: the channel in the low five bits, and flags for the fields
// that follow. 0xA3 is channel 3 with note, instrument, command and info, but no volume.
constexpr uint8_t CHANNEL_MASK = 0x1F;
constexpr uint8_t HAS_NOTE = 0x20;
constexpr uint8_t HAS_VOLUME = 0x40;
constexpr uint8_t HAS_COMMAND = 0x80;
constexpr size_t PATTERN_ROWS_OFFSET = 2;  // after the packed length
constexpr size_t FULL_CELL = 13;
constexpr size_t ROW_NUMBER = 3;  // "12>" before the cells

const char* const NOTE_NAMES[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};

}  // namespace

PatternRows read_pattern(const std::vector<uint8_t>& image, uint8_t number) {
  PatternRows rows{};
  uint16_t orders = get16(image, s3m_file::ORDER_COUNT);
  uint16_t instruments = get16(image, s3m_file::INSTRUMENT_COUNT);
  if (number >= get16(image, s3m_file::PATTERN_COUNT)) return rows;
  // The list has one byte per order, then two per instrument and two per pattern: 10 orders and 5
  // instruments put pattern 2 at ORDER_LIST + 24. The pointer found there counts units of 16
  // bytes, and 0 means an empty pattern.
  size_t pointer = s3m_file::ORDER_LIST + orders + 2 * size_t(instruments) + 2 * size_t(number);
  size_t at = size_t(get16(image, pointer)) * 16;
  if (at == 0) return rows;
  at += PATTERN_ROWS_OFFSET;
  for (int row = 0; row < PATTERN_ROWS && at < image.size(); ++row) {
    // A zero byte ends the row. Fields without a flag keep their empty values, and the size tests
    // stop a pattern that is cut short.
    for (uint8_t what = get8(image, at++); what != 0 && at < image.size(); what = get8(image, at++)) {
      PatternCell& cell = rows[size_t(row)][what & CHANNEL_MASK];
      if (what & HAS_NOTE) {
        cell.note = get8(image, at++);
        cell.instrument = get8(image, at++);
      }
      if (what & HAS_VOLUME) cell.volume = get8(image, at++);
      if (what & HAS_COMMAND) {
        cell.command = get8(image, at++);
        cell.info = get8(image, at++);
      }
    }
  }
  return rows;
}

std::string cell_text(const PatternCell& cell, size_t width) {
  std::string note = "...";
  // 0x4A reads as A#4: octave 4, semitone 10. Low halves of 12 to 15 have no name and stay as
  // dots.
  if (cell.note == PatternCell::NOTE_OFF)
    note = "^^^";
  else if (cell.note != PatternCell::NO_NOTE && (cell.note & 0x0F) < 12)
    note = NOTE_NAMES[cell.note & 0x0F] + std::to_string(cell.note >> 4);
  char text[32];
  char instrument[4] = "..", volume[4] = "..", effect[5] = "...";
  // The remainder holds the column to two digits: instrument 123 shows as 23.
  if (cell.instrument) snprintf(instrument, sizeof instrument, "%02u", unsigned(cell.instrument % 100));
  if (cell.volume != PatternCell::NO_VOLUME) snprintf(volume, sizeof volume, "%02u", unsigned(cell.volume % 100));
  if (cell.command >= 1 && cell.command <= 26)
    snprintf(effect, sizeof effect, "%c%02X", 'A' + cell.command - 1, unsigned(cell.info));
  snprintf(text, sizeof text, "%s %s %s %s", note.c_str(), instrument, volume, effect);
  return std::string(text).substr(0, std::min(width, FULL_CELL));
}

std::vector<std::string> pattern_lines(const PatternRows& pattern, int current_row, int channels, int rows_shown,
                                       size_t columns) {
  channels = std::clamp(channels, 1, PATTERN_CHANNELS);
  // The widest cell at which every channel fits, each after a bar.
  size_t width = 3;
  // With 80 columns and 8 channels, cells of 13 need 115 and cells of 9 need 83, so 6 is taken at
  // 59.
  for (size_t wanted : {size_t(13), size_t(9), size_t(6)}) {
    if (ROW_NUMBER + size_t(channels) * (wanted + 1) <= columns) {
      width = wanted;
      break;
    }
  }
  // At width 3 a channel takes 4 characters, so 80 columns show 19 of 32. The inner min keeps the
  // unsigned subtraction from wrapping on a very narrow terminal.
  int shown_channels = int(std::min<size_t>(size_t(channels), (columns - std::min(columns, ROW_NUMBER)) / (width + 1)));
  std::vector<std::string> lines;
  // Rows outside the pattern become empty lines, which holds the current row in place: row 2 of 9
  // shown starts at -2, with two empty lines first.
  int first = current_row - rows_shown / 2;
  for (int row = first; row < first + rows_shown; ++row) {
    if (row < 0 || row >= PATTERN_ROWS) {
      lines.emplace_back();
      continue;
    }
    char number[8];
    snprintf(number, sizeof number, "%02d%c", row, row == current_row ? '>' : ' ');
    std::string line = number;
    for (int c = 0; c < shown_channels; ++c) line += "|" + cell_text(pattern[size_t(row)][size_t(c)], width);
    lines.push_back(line.substr(0, columns));
  }
  return lines;
}

std::vector<std::string> song_message(const std::vector<uint8_t>& image) {
  std::vector<std::string> lines;
  size_t instruments = get16(image, s3m_file::INSTRUMENT_COUNT);
  for (size_t i = 0; i < instruments; ++i) {
    size_t name = s3m_file::instrument_header(image, i) + s3m_file::instrument::NAME;
    std::string line;
    for (size_t k = 0; k < s3m_file::instrument::NAME_BYTES; ++k) {
      uint8_t byte = get8(image, name + k);
      if (byte == 0) break;
      line += byte >= 0x20 && byte < 0x7F ? char(byte) : ' ';
    }
    // For a blank name find_last_not_of gives npos, and adding 1 wraps to 0, so the line becomes
    // empty.
    lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  // Only the empty lines at the two ends go; those between names stay as part of the message.
  lines.erase(lines.begin(), lines.begin() + long(first));
  return lines;
}

}  // namespace host
