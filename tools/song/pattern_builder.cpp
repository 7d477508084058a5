/*
 * Converts musical text into note bytes, chords and tracks, and writes them into a pattern.
 * melody() splits its text into tokens and lays them end to end in a Track keyed by row, which
 * echo() can shift and place() copies into a channel. Single-cell writes go through at(), which
 * throws outside the pattern, whereas place() silently drops rows that do not fit. Notes and
 * effects touch separate fields of a cell, so they can be written in either order, but place()
 * replaces whole cells.
 */
#include "pattern_builder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace song {
namespace {

// Rows at the end of a long note over which it fades.
constexpr int FADE_ROWS = 3;

int semitone_of(char letter) {
  static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (letter < 'A' || letter > 'G') throw std::invalid_argument(std::string("not a note letter: ") + letter);
  return kSemitones[letter - 'A'];
}

// Parses "name:rows" and a leading '/'.
struct Token {
  std::string_view name;
  int rows = 0;
  bool glide = false;
};

Token parse_token(std::string_view text, int previous_rows) {
  Token token;
  if (!text.empty() && text.front() == '/') {
    token.glide = true;
    text.remove_prefix(1);
  }
  const size_t colon = text.find(':');
  token.name = text.substr(0, colon);
  // Without a colon the token takes the previous length; melody() starts that at 1 row. A length
  // that does not begin with a number makes stoi throw.
  token.rows = colon == std::string_view::npos ? previous_rows : std::stoi(std::string(text.substr(colon + 1)));
  if (token.rows <= 0) throw std::invalid_argument("melody token without a length: " + std::string(text));
  return token;
}

}  // namespace

uint8_t parse_note(std::string_view name) {
  if (name.size() < 2 || name.size() > 3) throw std::invalid_argument("bad note name: " + std::string(name));
  int semitone = semitone_of(name[0]);
  size_t at = 1;
  if (name[at] == '#')
    ++semitone, ++at;
  else if (name[at] == 'b')
    --semitone, ++at;
  // Exactly one octave digit must remain. For "A#" the first test already fails, so the character
  // past the end is never read.
  if (at != name.size() - 1 || name[at] < '0' || name[at] > '7')
    throw std::invalid_argument("bad note name: " + std::string(name));
  int octave = name[at] - '0';
  // An accidental can cross the octave line: Cb4 becomes B3, and B#4 becomes C5 below.
  if (semitone < 0) semitone += 12, --octave;
  if (semitone > 11) semitone -= 12, ++octave;
  return s3m::note(octave, semitone);
}

uint8_t transpose(uint8_t note, int semitones) {
  // The byte keeps the octave in its high four bits and the semitone in the low four, so it is
  // unpacked before adding. A4 is 4 * 12 + 9 = 57; three semitones up is 60, which is C5.
  const int absolute = (note >> 4) * 12 + (note & 0x0F) + semitones;
  if (absolute < 0 || absolute >= 8 * 12) throw std::out_of_range("note out of range");
  return s3m::note(absolute / 12, absolute % 12);
}

Chord parse_chord(std::string_view name) {
  Chord chord{semitone_of(name.at(0)), false};
  size_t at = 1;
  if (at < name.size() && name[at] == '#') chord.root = (chord.root + 1) % 12, ++at;
  // Adding 11 instead of subtracting 1 keeps the root from going negative, so Cb gives 11.
  if (at < name.size() && name[at] == 'b') chord.root = (chord.root + 11) % 12, ++at;
  // Whatever follows the "m" is ignored.
  chord.minor = at < name.size() && name[at] == 'm';
  return chord;
}

Track melody(std::string_view text, Instrument instrument, const Phrasing& phrasing) {
  Track track;
  int row = 0;
  int rows = 1;
  while (!text.empty()) {
    const size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    if (word.empty()) continue;
    const Token token = parse_token(word, rows);
    rows = token.rows;
    if (token.name == "-") {
      track[row].note = s3m::NOTE_OFF;
    } else if (token.name != ".") {
      s3m::Cell& cell = track[row];
      cell.note = parse_note(token.name);
      cell.instrument = number(instrument);
      cell.volume = phrasing.volume;
      // The slide occupies the note's first three rows at most, and fewer when the note is
      // shorter, so it never spills into the next token.
      if (token.glide) {
        cell.command = s3m::command('G');
        cell.info = phrasing.glide;
        // The slide keeps going for the first rows of the note.
        for (int r = 1; r < std::min(rows, 3); ++r)
          track[row + r] = {s3m::NO_NOTE, 0, s3m::NO_VOLUME, cell.command, cell.info};
      }
      // The fade is decided inside this branch, so a phrasing without vibrato gets no fade either.
      // A 16-row note with a fade and the default fade_after has H on its rows 5 to 12 and K on
      // rows 13 to 15.
      if (phrasing.vibrato && rows >= phrasing.vibrato_after) {
        const int held_from = row + std::max(2, rows / 3);
        const bool fades = phrasing.fade && rows >= phrasing.fade_after;
        const int fade_from = fades ? row + rows - FADE_ROWS : row + rows;
        for (int r = held_from; r < row + rows; ++r) {
          s3m::Cell& held = track[r];
          // Leaves the slide's G rows as they are.
          if (held.command != 0) continue;
          // Vibrato alone, then vibrato with a fade (K) towards the end of the note.
          held.command = s3m::command(r < fade_from ? 'H' : 'K');
          held.info = r < fade_from ? phrasing.vibrato : phrasing.fade;
        }
      }
    }
    // Rests and note-offs take up their rows too, which keeps later notes in time.
    row += rows;
  }
  return track;
}

Track echo(const Track& track, int rows, double gain) {
  Track delayed;
  for (const auto& [row, cell] : track) {
    s3m::Cell copy = cell;
    // The "no volume" marker is kept as it is, since scaling it would turn it into a real volume.
    // A volume of 44 at gain 0.45 becomes 20.
    if (copy.volume != s3m::NO_VOLUME) copy.volume = static_cast<uint8_t>(std::lround(copy.volume * gain));
    delayed[row + rows] = copy;
  }
  return delayed;
}

s3m::Cell& PatternBuilder::at(int channel, int row) {
  if (row < 0 || row >= s3m::ROWS_PER_PATTERN || channel < 0 || channel >= s3m::MAX_CHANNELS)
    throw std::out_of_range("cell outside the pattern");
  return pattern_.rows[row][channel];
}

void PatternBuilder::note(int channel, int row, uint8_t note, Instrument instrument, int volume) {
  s3m::Cell& cell = at(channel, row);
  cell.note = note;
  cell.instrument = number(instrument);
  // The default of -1 leaves the volume already in the cell.
  if (volume >= 0) cell.volume = static_cast<uint8_t>(volume);
}

void PatternBuilder::effect(int channel, int row, char letter, uint8_t info) {
  s3m::Cell& cell = at(channel, row);
  cell.command = s3m::command(letter);
  cell.info = info;
}

void PatternBuilder::volume(int channel, int row, int volume) {
  at(channel, row).volume = static_cast<uint8_t>(volume);
}

void PatternBuilder::note_off(int channel, int row) {
  s3m::Cell& cell = at(channel, row);
  cell.note = s3m::NOTE_OFF;
  // Only the note and instrument change; a volume or effect already in the cell stays.
  cell.instrument = 0;
}

void PatternBuilder::effect_rows(int channel, int from, int to, char letter, uint8_t info) {
  for (int row = from; row < to; ++row) effect(channel, row, letter, info);
}

void PatternBuilder::place(int channel, const Track& track, int row) {
  for (const auto& [offset, cell] : track) {
    const int r = row + offset;
    // Rows missing from the track keep their cells, but a row that is present overwrites note,
    // volume and effect together.
    if (r >= 0 && r < s3m::ROWS_PER_PATTERN) pattern_.rows[r][channel] = cell;
  }
}

void PatternBuilder::hits(int channel, int row, std::string_view grid, Instrument instrument, uint8_t strong,
                          uint8_t normal, uint8_t soft, uint8_t note_byte) {
  for (size_t i = 0; i < grid.size(); ++i) {
    const char c = grid[i];
    // A dot skips the cell without clearing it, so a grid can be laid over earlier hits.
    if (c == '.') continue;
    // 0xFF marks an unknown character, so it cannot serve as a hit level.
    const uint8_t level = c == 'X' ? strong : c == 'x' ? normal : c == 'o' ? soft : 0xFF;
    if (level == 0xFF) throw std::invalid_argument(std::string("bad hit: ") + c);
    note(channel, row + static_cast<int>(i), note_byte, instrument, level);
  }
}

}  // namespace song
