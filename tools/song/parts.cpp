/*
 * Turns chord names, style choices and lines of text into the cells of a pattern. A progression
 * gives one chord per bar, small helpers choose the octave its root is played in, and the part
 * functions write notes, volumes and effects through the PatternBuilder they receive. A cell holds
 * a single effect, so a later effect() on it replaces the earlier one, while note() leaves the
 * effect alone. Arpeggios and melodies are built as a Track first, so the same events can be
 * placed a second time as an echo.
 */
#include "parts.h"

#include <cmath>
#include <string>

namespace song {
namespace {

constexpr uint8_t CRASH_FADE = 0x01;          // D01: a little quieter every tick
// O counts in steps of 256 samples, so 0x08 starts playback 2048 samples in.
constexpr uint8_t GHOST_SNARE_OFFSET = 0x08;  // O08: only the rattle of the snare's tail
constexpr uint8_t SWING_DELAY = 0xD2;         // SD2: the off-beat hat two ticks late
constexpr uint8_t TOM_DIVE = 0x06;            // E06: the tom's pitch falls
constexpr uint8_t BASS_GLIDE = 0x06;          // G06
constexpr uint8_t BASS_GLIDE_FADE = 0x01;     // L01

int row_of(int bar, int step) { return bar * ROWS_PER_BAR + step; }

// With low_octave 1 and split 7, G (7) becomes G1 while C (0) becomes C2 and F (5) becomes F2, so
// the roots span G1 to F#2.
uint8_t note_in_range(int semitone, int low_octave, int split) {
  // Semitones from `split` up sit in the low octave, the rest one octave higher, so a line of
  // chord roots never jumps by more than half an octave.
  return semitone >= split ? s3m::note(low_octave, semitone) : s3m::note(low_octave + 1, semitone);
}

uint8_t bass_root(const Chord& chord) { return note_in_range(chord.root, 1, 7); }
uint8_t pad_root(const Chord& chord) { return note_in_range(chord.root, 3, 5); }
uint8_t arp_root(const Chord& chord) { return note_in_range(chord.root, 4, 4); }

// SCx cuts the note at tick x. The tick count fills the low four bits, so it must stay within 0 to
// 15 or it would change the command in the high bits.
uint8_t cut_after(int ticks) { return static_cast<uint8_t>(0xC0 | ticks); }

// The song's key, A minor: the semitones of its scale.
bool in_key(int semitone) {
  static const bool kScale[12] = {true, false, true, false, true, true, false, true, false, true, false, true};
  // The second modulo keeps the index within 0 to 11 for negative semitones too.
  return kScale[((semitone % 12) + 12) % 12];
}

// The chord tones the arpeggios walk through: root, third, fifth, then the seventh that belongs
// to the key (major or minor) or the octave.
std::vector<uint8_t> arp_tones(const Chord& chord, bool seventh) {
  const uint8_t root = arp_root(chord);
  // Tries the major seventh first and falls back to the minor one. F (5) gives 16, which wraps to
  // E and is in the scale, so 11 is used; A (9) gives 20, which wraps to G# and is not, so 10 is
  // used and the top note is G.
  const int top = seventh ? (in_key(chord.root + 11) ? 11 : 10) : 12;
  return {root, transpose(root, chord.minor ? 3 : 4), transpose(root, 7), transpose(root, top)};
}

}  // namespace

bool on_left(Channel channel) {
  switch (channel) {
    case KICK:
    case HATS:
    case ECHO:
    case PAD:
    case ARP:
    case BASS_DOUBLE:
    case FLOW:
    case SPEED: return true;
    default: return false;
  }
}

Progression progression(std::string_view names) {
  Progression chords;
  while (!names.empty()) {
    const size_t space = names.find(' ');
    const std::string_view name = names.substr(0, space);
    // Doubled spaces produce empty names, which parse_chord would reject by throwing.
    if (!name.empty()) chords.push_back(parse_chord(name));
    names.remove_prefix(space == std::string_view::npos ? names.size() : space + 1);
  }
  return chords;
}

void section_start(PatternBuilder& pattern, int tempo, int speed) {
  // Tempo and speed both belong on the section's first row, and a cell has room for one command,
  // hence the two channels.
  pattern.effect(FLOW, 0, 'T', static_cast<uint8_t>(tempo));
  pattern.effect(SPEED, 0, 'A', static_cast<uint8_t>(speed));
}

void crash(PatternBuilder& pattern, int row, int volume) {
  pattern.note(CRASH, row, s3m::note(4, 0), Instrument::crash, volume);
  // The fade covers at most 13 rows and stops at the pattern's end, because effect() throws for a
  // row beyond it.
  for (int r = row + 1; r < std::min(row + 14, s3m::ROWS_PER_PATTERN); ++r) pattern.effect(CRASH, r, 'D', CRASH_FADE);
}

void drums(PatternBuilder& pattern, DrumStyle style, int bars) {
  for (int bar = 0; bar < bars; ++bar) {
    const int row = row_of(bar, 0);
    const bool odd_bar = bar % 2 == 1;
    switch (style) {
      case DrumStyle::groove:
        pattern.hits(KICK, row, bar == 3 ? "X...x...x...x.o." : "X...x...x...x...", Instrument::kick, 52, 46, 30);
        pattern.hits(SNARE, row, odd_bar ? "....X.......X..o" : "....X.......X...", Instrument::snare, 44, 40, 20);
        pattern.hits(HATS, row, bar == 3 ? "o.X.o.X.o.X.o..." : "o.X.o.X.o.X.o.Xo", Instrument::closed_hat, 32, 24, 15);
        // Fills the gap that the fourth bar's hat grid leaves at step 14.
        if (bar == 3) pattern.note(HATS, row + 14, s3m::note(4, 0), Instrument::open_hat, 26);
        break;
      case DrumStyle::half_time:
        pattern.hits(KICK, row, bar == 3 ? "X.........x...o." : "X.........x.....", Instrument::kick, 44, 36, 24);
        pattern.hits(SNARE, row, odd_bar ? "........X.....o." : "........X.......", Instrument::snare, 40, 36, 16);
        pattern.hits(HATS, row, "x.o.x.o.x.o.x.o.", Instrument::closed_hat, 24, 20, 13);
        // Steps 2, 6, 10 and 14 are the soft hits of the grid above; only these are delayed.
        for (int step = 2; step < ROWS_PER_BAR; step += 4) pattern.effect(HATS, row + step, 'S', SWING_DELAY);
        break;
      case DrumStyle::lift:
        pattern.hits(KICK, row, "X...x...x...x...", Instrument::kick, 48, 44, 28);
        pattern.hits(SNARE, row, odd_bar ? "....X..o....X..o" : "....X.......X...", Instrument::snare, 44, 40, 18);
        for (int step = 0; step < ROWS_PER_BAR; ++step) {
          if (step % 4 == 2) {
            pattern.note(HATS, row + step, s3m::note(4, 0), Instrument::open_hat, 24);
          } else {
            pattern.note(HATS, row + step, s3m::note(4, 0), Instrument::closed_hat, step % 2 ? 11 : 20);
          }
        }
        break;
    }
  }
  // Ghost snares play only the rattle at the end of the sample.
  for (int row = 0; row < bars * ROWS_PER_BAR; ++row) {
    s3m::Cell& cell = pattern.at(SNARE, row);
    // The threshold separates the soft snare levels above (20, 16 and 18) from the normal ones
    // (40, 36 and 40). It tests whatever the snare channel holds in these bars, so write rolls
    // after calling drums(), or their quiet strikes get the offset as well.
    if (cell.note != s3m::NO_NOTE && cell.volume < 24) pattern.effect(SNARE, row, 'O', GHOST_SNARE_OFFSET);
  }
}

void snare_roll(PatternBuilder& pattern, int from, int to, int every, int start_volume, int end_volume,
                uint8_t retrigger) {
  // Measured to the last row of the range, so a roll struck on every row ends exactly at
  // end_volume; wider spacing may stop short of it. From 48 to 56 every 4 rows, 12 to 20, the span
  // is 7 and the strikes are 12 and 16. The minimum of 1 avoids dividing by zero in a one-row
  // roll.
  const int span = std::max(1, to - 1 - from);
  for (int row = from; row < to; row += every) {
    const int volume = start_volume + (end_volume - start_volume) * (row - from) / span;
    pattern.note(SNARE, row, s3m::note(4, 0), Instrument::snare, volume);
    if (retrigger) pattern.effect(SNARE, row, 'Q', retrigger);
  }
}

// Toms share the kick's channel and replace any kick on their rows, while a "." leaves its row
// untouched.
void tom_fill(PatternBuilder& pattern, int from, const std::vector<std::string_view>& notes, int volume) {
  for (size_t i = 0; i < notes.size(); ++i) {
    const int row = from + static_cast<int>(i);
    if (notes[i] == ".") continue;
    pattern.note(KICK, row, parse_note(notes[i]), Instrument::kick, volume);
    pattern.effect(KICK, row, 'E', TOM_DIVE);
  }
}

// The styles subtract up to 10 from `volume`. Keep the result at 0 or above, since note() ignores
// a negative volume and leaves the cell's old one.
void bass(PatternBuilder& pattern, const Progression& chords, BassStyle style, int volume) {
  for (int bar = 0; bar < static_cast<int>(chords.size()); ++bar) {
    const uint8_t root = bass_root(chords[bar]);
    const uint8_t octave = transpose(root, 12);
    const int row = row_of(bar, 0);
    switch (style) {
      case BassStyle::held: pattern.note(BASS, row, root, Instrument::bass, volume); break;
      case BassStyle::rolling: {
        // L is the root, H the octave above it, and a dot writes nothing, so what the cell already
        // holds stays.
        const std::string_view grid = "L.HL.HL.L.HL.H.H";
        for (int step = 0; step < ROWS_PER_BAR; ++step) {
          if (grid[step] == '.') continue;
          const bool low = grid[step] == 'L';
          pattern.note(BASS, row + step, low ? root : octave, Instrument::bass, low ? volume : volume - 6);
          // At speed 6 a row has six ticks, so cutting at tick 4 leaves a short gap before the
          // next note.
          pattern.effect(BASS, row + step, 'S', cut_after(4));
        }
        break;
      }
      case BassStyle::eighths:
        for (int step = 0; step < ROWS_PER_BAR; step += 2) {
          const bool low = step % 4 == 0;
          pattern.note(BASS, row + step, low ? root : octave, Instrument::bass, low ? volume : volume - 8);
          pattern.effect(BASS, row + step, 'S', cut_after(5));
        }
        break;
      case BassStyle::gliding:
        pattern.note(BASS, row, root, Instrument::bass, volume);
        // The first bar is struck plainly, as this pattern has no earlier bass note to slide from.
        if (bar > 0) {
          // Slide from the last chord's root instead of striking the new one.
          // Periods move by a fixed step, so wide intervals need a few rows to arrive.
          pattern.effect(BASS, row, 'G', BASS_GLIDE);
          // L continues the slide begun by G while lowering the volume. With G on the rows around
          // it, the slide gets four rows in all, from `row` to `row + 3`.
          pattern.effect(BASS, row + 1, 'L', BASS_GLIDE_FADE);
          pattern.effect_rows(BASS, row + 2, row + 4, 'G', BASS_GLIDE);
        }
        pattern.note(BASS, row + 6, octave, Instrument::bass, volume - 10);
        pattern.effect(BASS, row + 6, 'S', cut_after(3));
        // Struck again and held, so that the next bar slides from the root.
        pattern.note(BASS, row + 8, root, Instrument::bass, volume - 4);
        break;
    }
  }
}

void pads(PatternBuilder& pattern, const Progression& chords, int volume) {
  for (int bar = 0; bar < static_cast<int>(chords.size()); ++bar) {
    const Chord& chord = chords[bar];
    // A repeated chord is not struck again, so in "F G Am Am" the pad from bar three rings on
    // through bar four.
    if (bar > 0 && chord.root == chords[bar - 1].root && chord.minor == chords[bar - 1].minor) continue;
    // The instrument carries the chord's quality, so only the root is written as a note.
    pattern.note(PAD, row_of(bar, 0), pad_root(chord), chord.minor ? Instrument::pad_minor : Instrument::pad_major,
                 volume);
  }
}

void strings(PatternBuilder& pattern, std::string_view line, int volume) {
  Phrasing phrasing;
  phrasing.volume = static_cast<uint8_t>(volume);
  // A lower G value than the Phrasing default of 0x08 makes the slides slower. Vibrato and fade
  // stay at 0, so melody() adds neither.
  phrasing.glide = 0x02;
  pattern.place(STRINGS, melody(line, Instrument::strings, phrasing));
}

void arpeggios(PatternBuilder& pattern, const Progression& chords, ArpStyle style, int volume) {
  // Indexes into the four chord tones: up to the top, back down to the third, and up again.
  static const int kWalk[] = {0, 1, 2, 3, 2, 1, 2, 3};
  Track track;
  for (int bar = 0; bar < static_cast<int>(chords.size()); ++bar) {
    const std::vector<uint8_t> tones = arp_tones(chords[bar], style == ArpStyle::sevenths);
    const int step_rows = style == ArpStyle::sixteenths ? 1 : 2;
    // Sixteenths take 16 steps a bar and go through the walk twice; the other two styles take 8
    // steps, two rows apart, and go through it once.
    for (int i = 0; i * step_rows < ROWS_PER_BAR; ++i) {
      const int step = i * step_rows;
      s3m::Cell& cell = track[row_of(bar, step)];
      cell.note = tones[kWalk[i % 8]];
      cell.instrument = number(Instrument::pluck);
      // Stronger on the beats.
      cell.volume = static_cast<uint8_t>(step % 4 == 0 ? volume : volume - volume / 4);
    }
  }
  pattern.place(ARP, track);
  // Three rows late, the echo of an eighth-note pattern falls on odd rows, between the plucks.
  // Echoes pushed past the last row are dropped by place().
  pattern.place(ARP_ECHO, echo(track, 3, 0.5));
}

void chip_chords(PatternBuilder& pattern, int channel, const Progression& chords, int volume, int octave) {
  for (int bar = 0; bar < static_cast<int>(chords.size()); ++bar) {
    const Chord& chord = chords[bar];
    // With octave 5 the roots lie between G4 and F#5.
    const uint8_t root = note_in_range(chord.root, octave - 1, 7);
    const int row = row_of(bar, 0);
    pattern.note(channel, row, root, Instrument::chip, volume);
    // J: root, third and fifth in turn, one per tick.
    const uint8_t intervals = chord.minor ? 0x37 : 0x47;
    // The note is struck once, but J acts only on the row that carries it, so it is repeated
    // through the bar.
    pattern.effect_rows(channel, row, row + ROWS_PER_BAR, 'J', intervals);
  }
}

void lead(PatternBuilder& pattern, std::string_view line, const Phrasing& phrasing, int echo_rows, double echo_gain,
          Instrument instrument) {
  const Track track = melody(line, instrument, phrasing);
  pattern.place(LEAD, track);
  // The echo is made from the finished track, so slides, vibrato and note-offs are delayed along
  // with the notes.
  pattern.place(ECHO, echo(track, echo_rows, echo_gain));
}

}  // namespace song
