/*
 * Builds waveforms as vectors of doubles and turns them into unsigned 8-bit samples. Partials are
 * gathered by the saw and pulse helpers, then summed into a wave over a loop length that
 * exact_rate can supply. Filters, envelope and fade then rewrite a wave in place, so their order
 * affects the result. make_sample comes last: it normalises, quantises and pads the wave and
 * derives its playback rate.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace song {

// The shifts never turn a nonzero state into zero, which is why the constructor replaces a zero
// seed. Dividing by 2^31 maps the state to 0..2, and subtracting 1 centres it.
double Noise::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<double>(state_) / 2147483648.0 - 1.0;
}

double note_hz(int octave, int semitone) { return 440.0 * std::pow(2.0, (octave - 4) + (semitone - 9) / 12.0); }

// For 4 cycles of 440 Hz near 22050 Hz, 200.45 samples round to 200, and the rate becomes 440 *
// 200 / 4 = 22000 Hz.
double exact_rate(double pitch_hz, double wanted_hz, int cycles, int& loop_samples) {
  loop_samples = static_cast<int>(std::lround(cycles * wanted_hz / pitch_hz));
  return pitch_hz * loop_samples / cycles;
}

Wave render_additive(const AdditiveVoice& voice, int length, double steady_s) {
  Wave wave(length, 0.0);
  const int steady_sample = static_cast<int>(steady_s * voice.rate_hz);
  for (const Partial& partial : voice.partials) {
    // Whole cycles per loop keep the looped part periodic.
    const double cycles = std::round(partial.hz * voice.loop_samples / voice.rate_hz);
    // Drops partials that round to zero cycles and those at or above half the sample rate, which
    // would alias; a 200-sample loop keeps at most 99 cycles.
    if (cycles <= 0 || cycles * 2 >= voice.loop_samples) continue;
    const double hz = cycles * voice.rate_hz / voice.loop_samples;
    const double step = 2.0 * PI * cycles / voice.loop_samples;
    const double steady_level = voice.spectrum ? voice.spectrum(hz, steady_s) : 1.0;
    for (int n = 0; n < length; ++n) {
      double level = steady_level;
      if (voice.spectrum && n < steady_sample) level = voice.spectrum(hz, n / voice.rate_hz);
      // The phase is taken modulo the loop so that rounding cannot drift between loop passes.
      wave[n] += partial.amplitude * level * std::sin(step * (n % voice.loop_samples) + partial.phase);
    }
  }
  return wave;
}

void add_saw(std::vector<Partial>& partials, double hz, double level, double max_hz, Noise* phases) {
  // Without a noise source, even harmonics start at PI, which flips their sign and gives the
  // series +1, -1/2, +1/3. hz must be positive or the loop never ends.
  for (int h = 1; h * hz <= max_hz; ++h)
    partials.push_back({h * hz, level / h, phases ? phases->phase() : (h % 2 ? 0.0 : PI)});
}

void add_pulse(std::vector<Partial>& partials, double hz, double duty, double level, double max_hz) {
  for (int h = 1; h * hz <= max_hz; ++h) {
    const double amplitude = level * 2.0 / (h * PI) * std::sin(h * PI * duty);
    // Skips harmonics that cancel, such as the even ones at a duty of 0.5, where rounding leaves a
    // tiny residue instead of zero.
    if (std::abs(amplitude) > 1e-9) partials.push_back({h * hz, amplitude, PI / 2});
  }
}

double lowpass_gain(double f, double fc, double resonance) {
  const double x = f / fc;
  // The bump is centred on fc, where the gain is (1 + resonance) / sqrt(2).
  const double peak = resonance * std::exp(-std::pow((x - 1.0) / 0.25, 2));
  return (1.0 + peak) / std::sqrt(1.0 + x * x * x * x);
}

void one_pole_lowpass(Wave& wave, double cutoff_hz, double rate_hz) {
  const double a = 1.0 - std::exp(-2.0 * PI * cutoff_hz / rate_hz);
  double y = 0.0;
  for (double& x : wave) x = y += a * (x - y);
}

void one_pole_highpass(Wave& wave, double cutoff_hz, double rate_hz) {
  const double a = 1.0 - std::exp(-2.0 * PI * cutoff_hz / rate_hz);
  double low = 0.0;
  for (double& x : wave) {
    low += a * (x - low);
    x -= low;
  }
}

void bandpass(Wave& wave, double centre_hz, double q, double rate_hz) {
  // A constant-peak band-pass biquad.
  const double w = 2.0 * PI * centre_hz / rate_hz;
  const double alpha = std::sin(w) / (2.0 * q);
  const double a0 = 1.0 + alpha;
  // The middle feed-forward coefficient is zero, so x1 is kept only to become x2.
  const double b0 = alpha / a0, b2 = -alpha / a0;
  const double a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (double& x : wave) {
    const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    x = y;
  }
}

void circular_highpass(Wave& wave, double cutoff_hz, double rate_hz) {
  const double a = 1.0 - std::exp(-2.0 * PI * cutoff_hz / rate_hz);
  double low = 0.0;
  // A first pass settles the filter; the second one, starting from that state, is periodic.
  for (double x : wave) low += a * (x - low);
  for (double& x : wave) {
    low += a * (x - low);
    x -= low;
  }
}

void shape(Wave& wave, double rate_hz, const std::function<double(double)>& envelope) {
  for (size_t n = 0; n < wave.size(); ++n) wave[n] *= envelope(n / rate_hz);
}

void fade_out(Wave& wave, double rate_hz, double fade_s) {
  const size_t fade = std::min(wave.size(), static_cast<size_t>(fade_s * rate_hz));
  // The last sample is multiplied by 0 and earlier ones by rising fractions. A zero-length fade
  // skips the loop, so nothing is divided by zero.
  for (size_t i = 0; i < fade; ++i) wave[wave.size() - 1 - i] *= static_cast<double>(i) / fade;
}

s3m::Sample make_sample(const char* name, const Wave& wave, double rate_hz, int reference_octave, bool loop,
                        uint32_t loop_start, uint32_t loop_end, uint8_t volume, double peak) {
  const uint32_t end = loop ? loop_end : static_cast<uint32_t>(wave.size());
  if (end > wave.size() || (loop && loop_start >= loop_end)) throw std::logic_error("loop outside the wave");
  // The tiny floor keeps an all-zero wave from dividing by zero.
  double highest = 1e-12;
  for (uint32_t n = 0; n < end; ++n) highest = std::max(highest, std::abs(wave[n]));
  const double scale = peak * 127.0 / highest;

  s3m::Sample sample;
  sample.name = name;
  sample.volume = volume;
  for (uint32_t n = 0; n < end; ++n) {
    const long value = std::lround(wave[n] * scale);
    sample.data.push_back(static_cast<uint8_t>(128 + std::clamp(value, -127L, 127L)));
  }
  for (uint32_t i = 0; i < PLAYER_OVERRUN_BYTES; ++i) {
    if (loop) {
      // The modulo wraps loops shorter than the overrun, so the padding repeats them as often as
      // needed.
      sample.data.push_back(sample.data[loop_start + i % (loop_end - loop_start)]);
    } else {
      sample.data.push_back(0x80);
    }
  }
  sample.loop = loop;
  sample.loop_start = loop_start;
  sample.loop_end = loop_end;
  // The rate is moved to octave 4: 22000 Hz with reference octave 5 gives 11000.
  const double c2spd = std::round(rate_hz * std::pow(2.0, 4 - reference_octave));
  if (c2spd < 4000 || c2spd > 65535) throw std::logic_error(std::string(name) + ": C2Spd out of range");
  sample.c2spd = static_cast<uint32_t>(c2spd);
  return sample;
}

}  // namespace song
