// korvadin-play against a general-purpose S3M player (libopenmpt) as the oracle: the song lasts
// as long (within 1%; the player drops the fraction of a tick's frames, 0.1% to 0.2% faster),
// and notes sound at the same pitch (within a few cents).
#include <cmath>
#include <libopenmpt/libopenmpt.hpp>

#include "host/play/module_file.h"
#include "oracle_fixture.h"

namespace play_test {
namespace {

// Frequency from the rising zero crossings between two times, interpolated between frames. A
// crossing counts only after the signal has been well below zero, so that the steps of 8-bit
// output near zero do not count twice.
double frequency(const std::vector<float>& signal, double from_s, double to_s) {
  size_t first = size_t(from_s * OUTPUT_RATE_HZ), last = std::min(signal.size(), size_t(to_s * OUTPUT_RATE_HZ));
  float peak = 0;
  for (size_t i = first; i < last; ++i) peak = std::max(peak, std::fabs(signal[i]));
  double first_crossing = -1, last_crossing = -1;
  int crossings = 0;
  bool armed = false;
  for (size_t i = first + 1; i < last; ++i) {
    if (signal[i] < -peak / 4) armed = true;
    if (armed && signal[i - 1] < 0 && signal[i] >= 0) {
      double t = double(i - 1) + signal[i - 1] / (signal[i - 1] - signal[i]);
      if (first_crossing < 0) first_crossing = t;
      last_crossing = t;
      ++crossings;
      armed = false;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * OUTPUT_RATE_HZ / (last_crossing - first_crossing);
}

double cents(double f, double reference) { return 1200 * std::log2(f / reference); }

// A sine of 64 bytes a period. The mixer tests a sample's end only between runs of up to 1,024
// frames and lets a run go up to 256 bytes (plus carries) past the loop end, playing what
// follows it; here the sine goes on past the loop end, so only the pitch is compared.
s3m::Sample sine_sample(uint32_t c2spd) {
  constexpr size_t PERIOD = 64, LOOP_PERIODS = 20;
  s3m::Sample sample;
  sample.data.resize(PERIOD * LOOP_PERIODS * 2);
  for (size_t i = 0; i < sample.data.size(); ++i)
    sample.data[i] = uint8_t(std::lround(128 + 100 * std::sin(2 * M_PI * double(i) / PERIOD)));
  sample.loop = true;
  sample.loop_end = PERIOD * LOOP_PERIODS;
  sample.c2spd = c2spd;
  return sample;
}

TEST_F(Oracle, NotesSoundAtTheSamePitch) {
  s3m::Module module = one_channel_module(6);
  module.samples = {sine_sample(8363), sine_sample(22050), sine_sample(4000)};
  struct Note {
    uint8_t note, instrument;
  };
  const Note notes[] = {{s3m::note(4, 0), 1},  {s3m::note(4, 9), 1}, {s3m::note(5, 7), 1}, {s3m::note(3, 2), 2},
                        {s3m::note(6, 11), 1}, {s3m::note(2, 5), 3}, {s3m::note(5, 1), 3}, {s3m::note(4, 4), 2}};
  for (size_t n = 0; n < std::size(notes); ++n) module.patterns[0].rows[n * 8][0] = cell(notes[n].note, 64);
  for (size_t n = 0; n < std::size(notes); ++n) module.patterns[0].rows[n * 8][0].instrument = notes[n].instrument;
  std::vector<uint8_t> image = s3m::write(module);
  std::vector<float> ours = our_mono(image), theirs = oracle_mono(image);
  const double note_seconds = 8 * 6 / 50.0;
  for (size_t n = 0; n < std::size(notes); ++n) {
    double from = n * note_seconds + 0.15, to = (n + 1) * note_seconds - 0.15;
    double reference = frequency(theirs, from, to);
    ASSERT_GT(reference, 20) << n;
    EXPECT_NEAR(cents(frequency(ours, from, to), reference), 0, 5) << "note " << n << " at " << reference << " Hz";
  }
}

TEST_F(Oracle, SongsLastAsLong) {
  struct Case {
    const char* what;
    uint8_t speed, tempo;
    std::function<void(s3m::Module&)> compose;
  };
  const Case cases[] = {
      {"plain", 6, 125, [](s3m::Module&) {}},
      {"fast tempo and speed changes", 3, 150,
       [](s3m::Module& m) {
         m.patterns[0].rows[10][0] = cell(s3m::NO_NOTE, s3m::NO_VOLUME, 'A', 5);
         m.patterns[0].rows[20][0] = cell(s3m::NO_NOTE, s3m::NO_VOLUME, 'T', 0x60);
         m.patterns[1].rows[5][0] = cell(s3m::NO_NOTE, s3m::NO_VOLUME, 'T', 0xC8);
       }},
      {"breaks, jumps and pattern delays", 4, 125,
       [](s3m::Module& m) {
         m.patterns[0].rows[30][0] = cell(s3m::NO_NOTE, s3m::NO_VOLUME, 'C', 0);
         m.patterns[1].rows[7][0] = cell(s3m::NO_NOTE, s3m::NO_VOLUME, 'S', 0xE3);
         m.patterns[1].rows[40][0] = cell(s3m::NO_NOTE, s3m::NO_VOLUME, 'B', 3);
       }},
      {"slow tempo", 2, 40, [](s3m::Module&) {}},
  };
  for (const Case& c : cases) {
    s3m::Module module = one_channel_module(c.speed);
    module.initial_tempo = c.tempo;
    module.patterns.resize(3);
    module.orders = {0, 1, 2, 1, s3m::ORDER_END};
    module.patterns[0].rows[0][0] = cell(s3m::note(4, 0), 40);
    c.compose(module);
    std::vector<uint8_t> image = s3m::write(module);
    double ours = double(our_mono(image).size()) / OUTPUT_RATE_HZ, theirs = oracle_seconds(image);
    EXPECT_NEAR(ours / theirs, 1.0, 0.01) << c.what << ": " << ours << " s against " << theirs << " s";
  }
}

}  // namespace
}  // namespace play_test
