// What a test hears: the host mixer's output as plain numbers, its level, and the strength of a
// frequency in it (Goertzel), from which the strongest tone in a band is found.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "machine/audio_mixer.h"
#include "machine/machine.h"

namespace testing_support {

constexpr double MIXER_RATE_HZ = machine::AudioMixer::OUTPUT_RATE_HZ;

struct Sound {
  std::vector<double> left, right;  // -1..1

  size_t frames() const { return left.size(); }
  std::vector<double> mono() const {
    std::vector<double> m(left.size());
    for (size_t i = 0; i < m.size(); ++i) m[i] = (left[i] + right[i]) / 2;
    return m;
  }
  // The frames from `from_seconds` to `to_seconds`.
  Sound stretch(double from_seconds, double to_seconds) const {
    auto a = size_t(std::clamp(from_seconds * MIXER_RATE_HZ, 0.0, double(frames())));
    auto b = size_t(std::clamp(to_seconds * MIXER_RATE_HZ, double(a), double(frames())));
    Sound s;
    s.left.assign(left.begin() + long(a), left.begin() + long(b));
    s.right.assign(right.begin() + long(a), right.begin() + long(b));
    return s;
  }
};

// Everything the mixer has not yet handed out, up to the machine's present.
inline Sound take_sound(machine::Machine& machine) {
  std::vector<int16_t> interleaved;
  machine.audio.render(machine.clock.now(), interleaved);
  Sound sound;
  for (size_t i = 0; i + 1 < interleaved.size(); i += 2) {
    sound.left.push_back(interleaved[i] / 32768.0);
    sound.right.push_back(interleaved[i + 1] / 32768.0);
  }
  return sound;
}

inline double rms(const std::vector<double>& x) {
  if (x.empty()) return 0;
  double sum = 0;
  for (double v : x) sum += v * v;
  return std::sqrt(sum / double(x.size()));
}

inline double peak(const std::vector<double>& x) {
  double p = 0;
  for (double v : x) p = std::max(p, std::abs(v));
  return p;
}

// The amplitude of the component at `frequency_hz` (a sine of amplitude A gives about A).
inline double tone_amplitude(const std::vector<double>& x, double frequency_hz, double rate_hz = MIXER_RATE_HZ) {
  double w = 2 * std::numbers::pi * frequency_hz / rate_hz;
  double coefficient = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (double v : x) {
    double s0 = v + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  return 2 * std::sqrt(std::max(power, 0.0)) / double(x.size());
}

// The strongest frequency between `low_hz` and `high_hz`: a 1 Hz scan, then a finer one.
inline double dominant_frequency(const std::vector<double>& x, double low_hz, double high_hz,
                                 double rate_hz = MIXER_RATE_HZ) {
  double best = low_hz, best_amplitude = -1;
  for (double f = low_hz; f <= high_hz; f += 1.0) {
    double a = tone_amplitude(x, f, rate_hz);
    if (a > best_amplitude) best_amplitude = a, best = f;
  }
  double centre = best;
  for (double f = centre - 1; f <= centre + 1; f += 0.02) {
    double a = tone_amplitude(x, f, rate_hz);
    if (a > best_amplitude) best_amplitude = a, best = f;
  }
  return best;
}

}  // namespace testing_support
