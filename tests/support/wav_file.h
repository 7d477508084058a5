// The sound a front end wrote with --wav (16-bit stereo at the host mixer's rate), and its level
// in windows of time.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "support/tone_analysis.h"

namespace testing_support {

// The frames of a 16-bit stereo WAV file as written by --wav; empty when it is not one.
inline Sound read_wav(const std::vector<uint8_t>& file) {
  Sound sound;
  size_t at = 12;
  while (file.size() >= 12 && at + 8 <= file.size()) {
    uint32_t size = uint32_t(file[at + 4] | (file[at + 5] << 8) | (file[at + 6] << 16) | (file[at + 7] << 24));
    if (std::memcmp(&file[at], "data", 4) == 0) {
      for (size_t i = at + 8; i + 3 < file.size() && i + 3 < at + 8 + size; i += 4) {
        sound.left.push_back(int16_t(file[i] | (file[i + 1] << 8)) / 32768.0);
        sound.right.push_back(int16_t(file[i + 2] | (file[i + 3] << 8)) / 32768.0);
      }
      break;
    }
    at += 8 + size;
  }
  return sound;
}

// The level about its mean, in dB below full scale (-200 for nothing at all).
inline double level_db(const std::vector<double>& x) {
  if (x.empty()) return -200;
  double mean = 0;
  for (double v : x) mean += v;
  mean /= double(x.size());
  double squares = 0;
  for (double v : x) squares += (v - mean) * (v - mean);
  double level = std::sqrt(squares / double(x.size()));
  return level > 0 ? 20 * std::log10(level) : -200;
}

// The quietest of the windows of `window_seconds` from `from_seconds` to `to_seconds`.
inline double quietest_window_db(const Sound& sound, double from_seconds, double to_seconds, double window_seconds) {
  double quietest = 0;
  for (double t = from_seconds; t + window_seconds <= to_seconds + 1e-9; t += window_seconds)
    quietest = std::min(quietest, level_db(sound.stretch(t, t + window_seconds).mono()));
  return quietest;
}

// When the sound first rises above `threshold` after `after_seconds`; negative when it never does.
inline double sound_start_seconds(const Sound& sound, double after_seconds, double threshold = 0.002) {
  for (size_t i = size_t(after_seconds * MIXER_RATE_HZ); i < sound.frames(); ++i)
    if (std::abs(sound.left[i]) > threshold || std::abs(sound.right[i]) > threshold) return double(i) / MIXER_RATE_HZ;
  return -1;
}

}  // namespace testing_support
