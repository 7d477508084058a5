// The pattern view of korvadin-play's display: the rows of the pattern being played around the
// current one, a column per channel (note, instrument, volume, effect) as wide as the terminal
// allows, read from the module as the player takes it. And the song's message: the text that
// trackers of the time wrote in the instrument names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct PatternCell {
  static constexpr uint8_t NO_NOTE = 0xFF;
  static constexpr uint8_t NOTE_OFF = 0xFE;
  static constexpr uint8_t NO_VOLUME = 0xFF;
  uint8_t note = NO_NOTE;  // (octave << 4) | semitone
  uint8_t instrument = 0;  // 1.., 0 none
  uint8_t volume = NO_VOLUME;
  uint8_t command = 0;  // 1 = A .. 26 = Z, 0 none
  uint8_t info = 0;
};

constexpr int PATTERN_ROWS = 64;
constexpr int PATTERN_CHANNELS = 32;
using PatternRows = std::array<std::array<PatternCell, PATTERN_CHANNELS>, PATTERN_ROWS>;

// Pattern `number` of a module image, unpacked; a pattern the module lacks, or bytes past the
// image, read as empty cells.
PatternRows read_pattern(const std::vector<uint8_t>& image, uint8_t number);

// `rows_shown` lines (the current row in the middle, marked), of the first `channels` channels,
// each line at most `columns` characters: every channel in full where they fit, else shorter
// cells, else as many channels as fit.
std::vector<std::string> pattern_lines(const PatternRows& pattern, int current_row, int channels, int rows_shown,
                                       size_t columns);

// "C-5 01 40 A06", "... .. .. ..." for an empty cell, or shorter: the first `width` of those
// characters (3, 6, 9 or 13).
std::string cell_text(const PatternCell& cell, size_t width);

// The song's message: the instrument names as lines of printable text, without the empty lines
// before and after; none when every name is empty.
std::vector<std::string> song_message(const std::vector<uint8_t>& image);

}  // namespace host
