// korvadin-play and a general-purpose S3M player (libopenmpt) as the oracle, on the same file:
// how long each plays it, and the sound of each, left plus right.
#pragma once

#include <libopenmpt/libopenmpt.hpp>
#include <vector>

#include "play_fixture.h"

namespace play_test {

inline constexpr int OUTPUT_RATE_HZ = 44100;

inline double oracle_seconds(const std::vector<uint8_t>& image) {
  openmpt::module module(image);
  return module.get_duration_seconds();
}

inline std::vector<float> oracle_mono(const std::vector<uint8_t>& image) {
  openmpt::module module(image);
  std::vector<float> out, buffer(2 * 4096);
  for (;;) {
    size_t frames = module.read_interleaved_stereo(OUTPUT_RATE_HZ, 4096, buffer.data());
    if (frames == 0) break;
    for (size_t i = 0; i < frames; ++i) out.push_back(buffer[2 * i] + buffer[2 * i + 1]);
  }
  return out;
}

class Oracle : public PlayFixture {
 protected:
  // The song through korvadin-play, left plus right, from the WAV it writes.
  std::vector<float> our_mono(const std::vector<uint8_t>& image) {
    host::PlayOptions options;
    options.wav_path = directory.file("song.wav");
    EXPECT_EQ(play(image, options).status, 0);
    std::vector<uint8_t> bytes = directory.read("song.wav");
    std::vector<float> out;
    for (size_t at = 44; at + 4 <= bytes.size(); at += 4) {
      int16_t left = int16_t(bytes[at] | (bytes[at + 1] << 8)), right = int16_t(bytes[at + 2] | (bytes[at + 3] << 8));
      out.push_back((float(left) + float(right)) / 32768.0f);
    }
    return out;
  }
};

}  // namespace play_test
