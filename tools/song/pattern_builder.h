// Writing patterns by musical means: notes by name, melodies as text, tracks that can be copied
// and shifted (the echo channels), chords, and cells for effects.
#pragma once

#include <map>
#include <string_view>

#include "instruments.h"
#include "s3m_writer.h"

namespace song {

constexpr int ROWS_PER_BAR = 16;
constexpr int BARS_PER_PATTERN = 4;

// The note byte of a name such as "A4", "C#5" or "Bb3" (scientific octaves, A4 = 440 Hz).
uint8_t parse_note(std::string_view name);
// The note byte `semitones` above (or below) a note byte.
uint8_t transpose(uint8_t note, int semitones);

struct Chord {
  int root;  // semitone 0..11, C = 0
  bool minor;
};
// "Am", "F", "C#m"...
Chord parse_chord(std::string_view name);

// One channel's events, by row from the track's start; rows may run past a pattern and are
// dropped when placed.
using Track = std::map<int, s3m::Cell>;

// How a melody is played.
struct Phrasing {
  uint8_t volume = 40;
  // H info for the held part of long notes, 0 for none. The depth is in period units, so one
  // depth sounds wider the higher the note: high lines want depth 1 or 2.
  uint8_t vibrato = 0;
  int vibrato_after = 4;  // rows a note must last before it gets vibrato
  uint8_t fade = 0;       // D info (a slide down) for the end of long notes, 0 for none
  int fade_after = 12;    // rows a note must last before it fades
  uint8_t glide = 0x08;   // G info for notes marked with '/'
};

// A melody from text: "A4:3 C5:3 /E5:2 -:2 ..." Each token is a note name or '-' (a note off) or
// '.' (a rest that lets the last note sound), a ':' and a length in rows (the previous length when
// left out). A leading '/' slides into the note with tone portamento instead of striking it.
Track melody(std::string_view text, Instrument instrument, const Phrasing& phrasing);

// The track delayed by `rows`, with every volume scaled by `gain` (the classic echo channel).
Track echo(const Track& track, int rows, double gain);

// Writes cells into a pattern.
class PatternBuilder {
 public:
  explicit PatternBuilder(s3m::Pattern& pattern) : pattern_(pattern) {}

  s3m::Cell& at(int channel, int row);
  void note(int channel, int row, uint8_t note, Instrument instrument, int volume = -1);
  void effect(int channel, int row, char letter, uint8_t info);
  void volume(int channel, int row, int volume);
  void note_off(int channel, int row);
  // The same effect on every row of [from, to).
  void effect_rows(int channel, int from, int to, char letter, uint8_t info);
  // Places a track with its row 0 at `row`; what falls outside the pattern is dropped.
  void place(int channel, const Track& track, int row = 0);
  // Hits from a grid such as "x..o..x.X..." (one character per row): 'X' strong, 'x' normal,
  // 'o' soft; `note` selects the pitch.
  void hits(int channel, int row, std::string_view grid, Instrument instrument, uint8_t strong, uint8_t normal,
            uint8_t soft, uint8_t note = s3m::note(4, 0));

 private:
  s3m::Pattern& pattern_;
};

}  // namespace song
