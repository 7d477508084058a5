#include "sections.h"

#include "parts.h"

namespace song {
namespace {

// Pattern numbers, in the order the song first plays them.
enum PatternNumber : uint8_t {
  INTRO,
  GROOVE_A,
  GROOVE_HOOK,
  GROOVE_ANSWER,
  GROOVE_FILL,
  CALM_A,
  CALM_B,
  CALM_CHIP,
  CALM_RISE,
  BUILD,
  LIFT_A,
  LIFT_B,
  LIFT_C,
  LIFT_D,
  BREAKDOWN,
  BREAKDOWN_RISE,
  LIFT_E,
  LIFT_F,
  TURNAROUND,
  PATTERN_COUNT
};

constexpr int INTRO_TEMPO = 105;
constexpr int GROOVE_TEMPO = 140;
constexpr int CALM_TEMPO = 120;

// Where the song goes on after the turnaround: the first groove pattern.
constexpr uint8_t LOOP_ORDER = 2;

const char* const GROOVE_CHORDS = "Am F C G";
const char* const CALM_CHORDS = "F Em Dm Am";
const char* const LIFT_CHORDS = "F G Em Am";

// The lead's melodies, four bars each (lengths in sixteenth-note rows).
const char* const HOOK = "A4:3 C5 E5:2 D5:3 C5 B4:2  A4:6 C5:2 F5:4 E5  G4:3 C5 E5:2 G5:3 E5 C5:2  D5:6 B4:2 G4:8";
const char* const ANSWER =
    "A4:3 C5 E5:2 D5:3 C5 B4:2  C5:3 A4 F4:2 G4 A4 C5:4  E5:3 D5 C5:2 E5:3 G5 E5:2  D5:4 B4 D5:8";
const char* const CALM_LINE_1 = "A4:4 C5 E5:8  D5:4 E5 B4:8  A4:4 C5 D5 F5  E5:16";
const char* const CALM_LINE_2 = "A4:4 C5 E5 G5  G5:6 F5:2 E5:8  D5:4 E5:2 F5 A5:8  E5:6 D5:2 C5:4 A4";
const char* const CALM_LINE_3 = "F5:4 E5 D5 C5  B4:4 C5 D5 E5  F5:4 E5 F5 A5  G5:8 D5:4 B4";
const char* const THEME_1 =
    "C5:2 F5 A5:6 G5:2 F5 E5  D5:2 G5 B5:6 A5:2 G5 D5  E5:2 G5 B5:4 C6:2 B5 G5:4  A5:12 E5:2 G5";
const char* const THEME_2 = "A5:4 C6 A5:2 G5 F5:4  G5:4 B5 D6 B5  B5:4 G5 E5 /G5  A5:8 E5:4 C5";
const char* const THEME_3 =
    "D5:3 F5 A5:2 G5:3 F5 E5:2  E5:3 G5 B5:2 A5:3 G5 E5:2  F5:3 A5 C6:2 B5:3 A5 F5:2  G5:6 A5:2 B5:4 D6";
const char* const BREAKDOWN_LINE = "A5:16  B5:16  C6:12 B5:4  A5:16";

Phrasing lead_phrasing(int volume) {
  Phrasing phrasing;
  phrasing.volume = static_cast<uint8_t>(volume);
  phrasing.vibrato = 0x41;
  phrasing.vibrato_after = 6;
  phrasing.fade = 0x01;
  return phrasing;
}

Phrasing singing_phrasing(int volume) {
  Phrasing phrasing = lead_phrasing(volume);
  phrasing.vibrato = 0x52;
  phrasing.vibrato_after = 4;
  phrasing.fade = 0x01;
  return phrasing;
}

s3m::Pattern intro() {
  s3m::Pattern p;
  PatternBuilder b(p);
  section_start(b, INTRO_TEMPO);
  const Progression chords = progression(GROOVE_CHORDS);
  // The pad swells in through the first bar (DxF: up x once a row).
  pads(b, chords, 30);
  b.volume(PAD, 0, 4);
  b.effect_rows(PAD, 1, 14, 'D', 0x2F);
  strings(b, "E5:16 /F5:16 /E5:16 /D5:16", 20);
  b.volume(STRINGS, 0, 2);
  b.effect_rows(STRINGS, 1, 10, 'D', 0x2F);
  bass(b, chords, BassStyle::held, 30);
  // The arpeggios come in with the second chord, the lead hints at the hook over the third.
  arpeggios(b, chords, ArpStyle::eighths, 24);
  for (int row = 0; row < ROWS_PER_BAR; ++row) {
    b.at(ARP, row) = {};
    b.at(ARP_ECHO, row) = {};
  }
  Phrasing phrasing = lead_phrasing(32);
  lead(b, ".:32 E5:6 D5:2 C5:8 B4:4 D5:4 G5:8", phrasing, 3, 0.5);
  // Bar 4: hats come in, a snare roll, and a noise riser from the crash's wash (O skips its
  // attack) growing a little every row.
  for (int row = 48; row < 64; row += 2) b.note(HATS, row, s3m::note(4, 0), Instrument::closed_hat, 6 + (row - 48));
  snare_roll(b, 48, 56, 4, 12, 20);
  snare_roll(b, 56, 64, 1, 22, 44, 0x02);
  b.note(CRASH, 32, s3m::note(4, 0), Instrument::crash, 0);
  b.effect(CRASH, 32, 'O', 0x06);
  b.effect_rows(CRASH, 33, 64, 'D', 0x1F);
  // A held breath before the drop: the last row lasts twice as long.
  b.effect(FLOW, 63, 'S', 0xE1);
  return p;
}

void groove_base(PatternBuilder& b, int bars = BARS_PER_PATTERN) {
  section_start(b, GROOVE_TEMPO);
  const Progression chords = progression(GROOVE_CHORDS);
  drums(b, DrumStyle::groove, bars);
  bass(b, chords, BassStyle::rolling, 42);
  pads(b, chords, 18);
  strings(b, "E5:16 /F5:16 /E5:16 /D5:16", 14);
  arpeggios(b, chords, ArpStyle::eighths, 28);
}

s3m::Pattern groove(const char* line) {
  s3m::Pattern p;
  PatternBuilder b(p);
  groove_base(b);
  if (line) {
    lead(b, line, lead_phrasing(44));
  } else {
    // The first groove pattern is also where the song loops to: the lead of whatever came
    // before (the intro's or the turnaround's) stops here.
    b.note_off(LEAD, 0);
    b.note_off(ECHO, 0);
    crash(b, 0, 28);
  }
  return p;
}

s3m::Pattern groove_fill() {
  s3m::Pattern p;
  PatternBuilder b(p);
  const Progression chords = progression("F G");
  // Bar 1 at speed 6: drums with a falling tom run, the lead runs down the scale.
  b.hits(KICK, 0, "X...x...x...", Instrument::kick, 52, 46, 30);
  b.hits(SNARE, 0, "....X.......", Instrument::snare, 44, 40, 20);
  b.hits(HATS, 0, "o.X.o.X.o.X.", Instrument::closed_hat, 32, 24, 15);
  tom_fill(b, 12, {"G4", "E4", "C4", "A3"}, 44);
  bass(b, progression("F"), BassStyle::rolling, 42);
  pads(b, chords, 18);
  strings(b, "F5:16 /D5:32", 14);
  lead(b, "A5:2 G5 F5 E5 D5 C5 B4 A4 G4:16", lead_phrasing(42));
  // Bar 2 at speed 3: the same time span with twice the rows, a snare roll in 32nd notes.
  b.effect(SPEED, 16, 'A', 3);
  b.note(BASS, 16, parse_note("G1"), Instrument::bass, 40);
  b.effect_rows(BASS, 40, 48, 'D', 0x02);
  for (int row = 16; row < 48; row += 8) b.note(KICK, row, s3m::note(4, 0), Instrument::kick, 48);
  snare_roll(b, 16, 32, 2, 18, 30);
  snare_roll(b, 32, 48, 1, 30, 50);
  b.effect(FLOW, 47, 'C', 0);
  return p;
}

void calm_base(PatternBuilder& b, const char* chord_names, bool crash_first) {
  section_start(b, CALM_TEMPO);
  const Progression chords = progression(chord_names);
  drums(b, DrumStyle::half_time);
  bass(b, chords, BassStyle::gliding, 36);
  pads(b, chords, 24);
  if (crash_first) crash(b, 0, 22);
}

s3m::Pattern calm(const char* line, bool crash_first) {
  s3m::Pattern p;
  PatternBuilder b(p);
  calm_base(b, CALM_CHORDS, crash_first);
  strings(b, "E5:16 /D5:16 /C5:16 C5:8 /B4:8", 20);
  arpeggios(b, progression(CALM_CHORDS), ArpStyle::sevenths, 20);
  lead(b, line, singing_phrasing(38), 2, 0.5);
  return p;
}

s3m::Pattern calm_chip() {
  s3m::Pattern p;
  PatternBuilder b(p);
  calm_base(b, CALM_CHORDS, false);
  strings(b, "A5:16 /G5:16 /F5:16 /E5:16", 16);
  chip_chords(b, ARP, progression(CALM_CHORDS), 12);
  // A plucked counter-line on the lead channel, echoed on the other side.
  Phrasing pluck;
  pluck.volume = 32;
  lead(b, "C6:2 A5 E5 A5 C6 E6 C6 A5  B5:2 G5 E5 G5 B5 D6 B5 G5  A5:2 F5 D5 F5 A5 C6 A5 F5  E5:2 A5 C6 E6 C6:8", pluck,
       3, 0.5, Instrument::pluck);
  return p;
}

s3m::Pattern calm_rise() {
  s3m::Pattern p;
  PatternBuilder b(p);
  calm_base(b, "Dm Em F G", false);
  strings(b, "C5:16 /B4:16 /C5:16 /D5:16", 20);
  arpeggios(b, progression("Dm Em F G"), ArpStyle::sevenths, 22);
  lead(b, CALM_LINE_3, singing_phrasing(38), 2, 0.5);
  // The last bar drives on: four on the floor, sixteenth hats, a growing snare roll.
  for (int row = 48; row < 64; ++row) {
    b.at(KICK, row) = {};
    b.at(SNARE, row) = {};
    b.at(HATS, row) = {};
  }
  b.hits(KICK, 48, "X...X...X...X.X.", Instrument::kick, 50, 50, 50);
  for (int row = 48; row < 64; ++row) b.note(HATS, row, s3m::note(4, 0), Instrument::closed_hat, row % 2 ? 10 : 18);
  snare_roll(b, 48, 56, 2, 20, 32);
  snare_roll(b, 56, 64, 1, 32, 46);
  b.note(CRASH, 48, s3m::note(4, 0), Instrument::crash, 0);
  b.effect(CRASH, 48, 'O', 0x06);
  b.effect_rows(CRASH, 49, 64, 'D', 0x2F);
  return p;
}

s3m::Pattern build() {
  s3m::Pattern p;
  PatternBuilder b(p);
  section_start(b, GROOVE_TEMPO);
  b.note_off(LEAD, 0);
  b.note_off(ECHO, 0);
  // Two bars on E major, the dominant: the bass pedal grows row by row.
  b.note(PAD, 0, parse_note("E4"), Instrument::pad_major, 24);
  b.note(STRINGS, 0, parse_note("G#5"), Instrument::strings, 18);
  for (int row = 0; row < 32; ++row) {
    b.note(BASS, row, row % 2 ? parse_note("E2") : parse_note("E1"), Instrument::bass, 26 + row / 2);
    b.effect(BASS, row, 'S', 0xC3);
  }
  b.hits(KICK, 0, "X...X...X...X...X...X...X...X.X.", Instrument::kick, 50, 50, 50);
  snare_roll(b, 0, 16, 4, 18, 28);
  snare_roll(b, 16, 24, 2, 28, 36);
  snare_roll(b, 24, 32, 1, 36, 48, 0x02);
  // A rising chip siren (F slides the pitch up) over the second bar.
  b.note(ARP, 16, parse_note("E4"), Instrument::chip, 8);
  b.effect_rows(ARP, 17, 31, 'F', 0x02);
  b.note(CRASH, 0, s3m::note(4, 0), Instrument::crash, 0);
  b.effect(CRASH, 0, 'O', 0x06);
  b.effect_rows(CRASH, 1, 31, 'D', 0x1F);
  // The last row: everything but the roll stops (after a fast fade, so nothing clicks), and the
  // row is held for two more.
  for (int channel : {PAD, STRINGS, ARP, CRASH}) b.effect(channel, 30, 'D', 0x0C);
  for (int channel : {PAD, STRINGS, BASS, ARP, CRASH}) b.note_off(channel, 31);
  b.effect(SPEED, 31, 'S', 0xE2);
  b.effect(FLOW, 31, 'C', 0);
  return p;
}

void lift_base(PatternBuilder& b, const char* chord_names, int pad_volume = 22) {
  section_start(b, GROOVE_TEMPO);
  const Progression chords = progression(chord_names);
  drums(b, DrumStyle::lift);
  bass(b, chords, BassStyle::eighths, 44);
  pads(b, chords, pad_volume);
}

s3m::Pattern lift(const char* line, bool crash_first, bool chip) {
  s3m::Pattern p;
  PatternBuilder b(p);
  lift_base(b, LIFT_CHORDS);
  strings(b, "C5:16 /D5:16 /B4:16 /C5:16", 16);
  if (chip) {
    chip_chords(b, ARP, progression(LIFT_CHORDS), 10);
  } else {
    arpeggios(b, progression(LIFT_CHORDS), ArpStyle::sixteenths, 24);
  }
  lead(b, line, lead_phrasing(44));
  if (crash_first) crash(b, 0, 28);
  return p;
}

s3m::Pattern lift_counter() {
  s3m::Pattern p;
  PatternBuilder b(p);
  lift_base(b, "Dm Em F G");
  strings(b, "A4:16 /B4:16 /C5:16 /D5:16", 16);
  chip_chords(b, ARP, progression("Dm Em F G"), 10);
  lead(b, THEME_3, lead_phrasing(44));
  return p;
}

s3m::Pattern breakdown() {
  s3m::Pattern p;
  PatternBuilder b(p);
  section_start(b, GROOVE_TEMPO);
  const Progression chords = progression("F G Am Am");
  bass(b, chords, BassStyle::held, 30);
  pads(b, chords, 32);
  strings(b, "C5:16 /D5:16 /E5:32", 20);
  arpeggios(b, chords, ArpStyle::sixteenths, 22);
  for (int row = 0; row < 64; row += 4) b.note(HATS, row + 2, s3m::note(4, 0), Instrument::closed_hat, 12);
  Phrasing high = singing_phrasing(40);
  high.vibrato = 0x51;
  lead(b, BREAKDOWN_LINE, high, 3, 0.5);
  crash(b, 0, 26);
  return p;
}

s3m::Pattern breakdown_rise() {
  s3m::Pattern p;
  PatternBuilder b(p);
  section_start(b, GROOVE_TEMPO);
  const Progression chords = progression("Dm Em F G");
  bass(b, chords, BassStyle::eighths, 38);
  pads(b, chords, 26);
  strings(b, "A4:16 /B4:16 /C5:16 /D5:16", 18);
  arpeggios(b, chords, ArpStyle::sixteenths, 22);
  lead(b, THEME_3, lead_phrasing(38));
  for (int row = 0; row < 64; row += 4) b.note(HATS, row + 2, s3m::note(4, 0), Instrument::open_hat, 14);
  b.hits(KICK, 32, "X.......X.......X...X...X...X.X.", Instrument::kick, 50, 50, 50);
  snare_roll(b, 32, 48, 4, 16, 28);
  snare_roll(b, 48, 56, 2, 28, 38);
  snare_roll(b, 56, 64, 1, 38, 50, 0x02);
  return p;
}

s3m::Pattern lift_final() {
  s3m::Pattern p = lift(THEME_2, false, false);
  PatternBuilder b(p);
  // The last bar: the lead stutters on its high note (Q retriggers it twice a row).
  for (int row = 48; row < 64; ++row) b.at(LEAD, row) = {};
  b.note(LEAD, 48, parse_note("A5"), Instrument::lead, 44);
  b.effect_rows(LEAD, 48, 56, 'Q', 0x03);
  b.note(LEAD, 56, parse_note("E5"), Instrument::lead, 42);
  b.effect_rows(LEAD, 57, 64, 'K', 0x02);
  return p;
}

s3m::Pattern turnaround() {
  s3m::Pattern p;
  PatternBuilder b(p);
  section_start(b, GROOVE_TEMPO);
  const Progression chords = progression("F G");
  drums(b, DrumStyle::lift, 1);
  b.hits(KICK, 16, "X...X...X...", Instrument::kick, 50, 50, 50);
  tom_fill(b, 28, {"G4", "E4", "C4", "A3"}, 44);
  snare_roll(b, 16, 28, 2, 24, 40);
  snare_roll(b, 28, 32, 1, 40, 48, 0x02);
  bass(b, progression("F"), BassStyle::eighths, 44);
  b.note(BASS, 16, parse_note("G1"), Instrument::bass, 44);
  // The bass drops away (E) under the last beat.
  b.note(BASS, 28, parse_note("G2"), Instrument::bass, 44);
  b.effect_rows(BASS, 29, 32, 'E', 0x10);
  pads(b, chords, 22);
  strings(b, "C5:16 /D5:16", 16);
  lead(b, "A5:4 G5 F5 E5  D5:4 E5 G5 B5", lead_phrasing(44));
  crash(b, 0, 30);
  b.effect(FLOW, 31, 'B', LOOP_ORDER);
  return p;
}

}  // namespace

std::vector<s3m::Pattern> make_patterns() {
  std::vector<s3m::Pattern> patterns(PATTERN_COUNT);
  patterns[INTRO] = intro();
  patterns[GROOVE_A] = groove(nullptr);
  patterns[GROOVE_HOOK] = groove(HOOK);
  patterns[GROOVE_ANSWER] = groove(ANSWER);
  patterns[GROOVE_FILL] = groove_fill();
  patterns[CALM_A] = calm(CALM_LINE_1, true);
  patterns[CALM_B] = calm(CALM_LINE_2, false);
  patterns[CALM_CHIP] = calm_chip();
  patterns[CALM_RISE] = calm_rise();
  patterns[BUILD] = build();
  patterns[LIFT_A] = lift(THEME_1, true, false);
  patterns[LIFT_B] = lift(THEME_2, false, false);
  patterns[LIFT_C] = lift_counter();
  patterns[LIFT_D] = lift(THEME_1, false, true);
  patterns[BREAKDOWN] = breakdown();
  patterns[BREAKDOWN_RISE] = breakdown_rise();
  patterns[LIFT_E] = lift(THEME_1, true, false);
  patterns[LIFT_F] = lift_final();
  patterns[TURNAROUND] = turnaround();
  return patterns;
}

std::vector<uint8_t> make_orders() {
  const uint8_t marker = s3m::ORDER_MARKER;
  std::vector<uint8_t> orders = {INTRO,          marker, GROOVE_A, GROOVE_HOOK, GROOVE_ANSWER, GROOVE_FILL,
                                 marker,         CALM_A, CALM_B,   CALM_CHIP,   CALM_RISE,     BUILD,
                                 marker,         LIFT_A, LIFT_B,   LIFT_C,      LIFT_D,        BREAKDOWN,
                                 BREAKDOWN_RISE, LIFT_E, LIFT_F,   TURNAROUND,  s3m::ORDER_END};
  return orders;
}

}  // namespace song
