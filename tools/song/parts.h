// The song's channels and the parts its sections are made of: drums, bass lines, chord pads,
// arpeggios and melodies, each written one pattern (four bars of sixteen rows) at a time.
#pragma once

#include <string_view>
#include <vector>

#include "pattern_builder.h"

namespace song {

// One channel per part. The show's player puts a channel hard left or right, so the parts are
// spread to balance the two sides: kick, hats, the lead's echo, pad and arpeggio left; snare, bass,
// lead, strings, the arpeggio's echo and crash right. Kick and bass are also doubled on the other
// side (the song writes them once; see `double_low_end`) so that the low end sits in the middle.
// The last two channels carry only song-flow commands.
enum Channel : int {
  KICK,
  SNARE,
  HATS,
  BASS,
  LEAD,
  ECHO,
  PAD,
  STRINGS,
  ARP,
  ARP_ECHO,
  CRASH,
  KICK_DOUBLE,  // the kick, on the right
  BASS_DOUBLE,  // the bass, on the left
  FLOW,         // tempo, pattern breaks, order jumps, pattern delays
  SPEED,        // speed changes
  CHANNEL_COUNT
};

bool on_left(Channel channel);

// Four chords, one per bar.
using Progression = std::vector<Chord>;
Progression progression(std::string_view names);  // "Am F C G"

// Tempo and speed for the section that starts at row 0.
void section_start(PatternBuilder& pattern, int tempo, int speed = 6);
// A cymbal at `row`, fading over the following rows.
void crash(PatternBuilder& pattern, int row, int volume);

enum class DrumStyle { groove, half_time, lift };
// A full pattern of drums; `bars` limits it to the first bars (the rest is left for fills).
void drums(PatternBuilder& pattern, DrumStyle style, int bars = BARS_PER_PATTERN);
// A snare roll from `from` to `to` that grows from `start_volume` to `end_volume`, struck every
// `every` rows and retriggered within each row when `retrigger` (a Q info byte) is not 0.
void snare_roll(PatternBuilder& pattern, int from, int to, int every, int start_volume, int end_volume,
                uint8_t retrigger = 0);
// Toms (the kick tuned up) falling in pitch, on rows [from, from + notes).
void tom_fill(PatternBuilder& pattern, int from, const std::vector<std::string_view>& notes, int volume);

enum class BassStyle {
  held,     // one long note a bar
  rolling,  // syncopated octaves, cut short
  eighths,  // driving eighth notes in octaves
  gliding,  // long notes that slide into the next chord
};
void bass(PatternBuilder& pattern, const Progression& chords, BassStyle style, int volume);

// A chord a bar on the pad channel.
void pads(PatternBuilder& pattern, const Progression& chords, int volume);
// A slow line on the strings channel, sliding from note to note.
void strings(PatternBuilder& pattern, std::string_view line, int volume);

enum class ArpStyle { eighths, sixteenths, sevenths };
// Plucked broken chords, with their echo on the other side.
void arpeggios(PatternBuilder& pattern, const Progression& chords, ArpStyle style, int volume);
// Tracker arpeggios (J) on the chip sound: each chord played as one fast-cycling note.
void chip_chords(PatternBuilder& pattern, int channel, const Progression& chords, int volume, int octave = 5);

// A melody on the lead channel, echoed on the other side `echo_rows` later.
void lead(PatternBuilder& pattern, std::string_view line, const Phrasing& phrasing, int echo_rows = 3,
          double echo_gain = 0.45, Instrument instrument = Instrument::lead);

}  // namespace song
