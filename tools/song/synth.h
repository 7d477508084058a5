// Sound building blocks for the song's instruments: additive oscillators whose partials repeat
// exactly over a loop, seeded noise, a few filters, envelopes, and the step that turns a waveform
// into an 8-bit sample the show's player can loop without clicks.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "s3m_writer.h"

namespace song {

using Wave = std::vector<double>;

constexpr double PI = 3.14159265358979323846;

// A reproducible noise source (xorshift32); the same seed gives the same noise on every machine.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
  double next();  // uniform in [-1, 1)
  double phase() { return (next() + 1.0) * PI; }

 private:
  uint32_t state_;
};

// The pitch of a note in scientific octaves: note_hz(4, 9) is 440.
double note_hz(int octave, int semitone);

// A sample rate near `wanted_hz` at which `cycles` periods of `pitch_hz` take a whole number of
// samples; `loop_samples` receives that number.
double exact_rate(double pitch_hz, double wanted_hz, int cycles, int& loop_samples);

// One sine partial of an additive voice. Its frequency is rounded to a whole number of cycles per
// loop, so a sum of partials is exactly periodic over the loop. `level` scales the partial at time
// t in seconds; from `steady_s` on it must be constant so that the looped part never changes.
struct Partial {
  double hz;
  double amplitude;
  double phase = 0.0;
};

struct AdditiveVoice {
  double rate_hz;
  int loop_samples;
  std::vector<Partial> partials;
  // Extra level per partial and time (filter sweeps); the default keeps it at 1.
  std::function<double(double hz, double t)> spectrum = nullptr;
};

// Renders `length` samples of the voice; the spectrum is frozen at `steady_s`.
Wave render_additive(const AdditiveVoice& voice, int length, double steady_s);

// The partials of a saw wave (all harmonics, 1/h) up to `max_hz`, scaled by `level`.
void add_saw(std::vector<Partial>& partials, double hz, double level, double max_hz, Noise* phases = nullptr);
// The partials of a pulse of the given duty cycle up to `max_hz`.
void add_pulse(std::vector<Partial>& partials, double hz, double duty, double level, double max_hz);

// Magnitude of a resonant two-pole low-pass at f for cutoff fc.
double lowpass_gain(double f, double fc, double resonance);

// Filters working in place over a whole wave.
void one_pole_lowpass(Wave& wave, double cutoff_hz, double rate_hz);
void one_pole_highpass(Wave& wave, double cutoff_hz, double rate_hz);
void bandpass(Wave& wave, double centre_hz, double q, double rate_hz);
// The same, run round a loop until the start joins the end (for periodic noise).
void circular_highpass(Wave& wave, double cutoff_hz, double rate_hz);

// Multiplies by an envelope given as a function of time in seconds.
void shape(Wave& wave, double rate_hz, const std::function<double(double)>& envelope);
// A short linear fade to silence over the last `fade_s` seconds.
void fade_out(Wave& wave, double rate_hz, double fade_s);

// Bytes after a sample that the player may read before it notices the end (one mixing run).
constexpr uint32_t PLAYER_OVERRUN_BYTES = 1296;

// The 8-bit sample of a wave, scaled so that its peak is `peak` (0..1 of full scale). A looped
// sample repeats [loop_start, loop_end); the bytes after loop_end continue the loop for
// PLAYER_OVERRUN_BYTES, and a one-shot gets as many bytes of silence, so that what the player reads
// past the end is what the listener expects.
s3m::Sample make_sample(const char* name, const Wave& wave, double rate_hz, int reference_octave, bool loop,
                        uint32_t loop_start, uint32_t loop_end, uint8_t volume, double peak = 0.99);

}  // namespace song
