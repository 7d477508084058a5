// The resampler must give exactly what SDL's own audio stream gives for the same calls: every
// WAV the programs have written was defined by SDL's stream.
#include "host/audio/sinc_resampler.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

struct RatePair {
  int from_hz;
  int to_hz;
};

class SincResamplerTest : public testing::TestWithParam<RatePair> {};

// Random blocks, large and smaller than the filter's reach, of quiet, loud and full-scale sound,
// with flushes and reads of any size in between; the two must agree sample for sample.
TEST_P(SincResamplerTest, GivesWhatSdlsAudioStreamGives) {
  const RatePair rates = GetParam();
  SDL_AudioStream* sdl = SDL_NewAudioStream(AUDIO_S16SYS, 2, rates.from_hz, AUDIO_S16SYS, 2, rates.to_hz);
  ASSERT_NE(sdl, nullptr) << SDL_GetError();
  host::SincResampler ours(rates.from_hz, rates.to_hz);

  std::mt19937 random(uint32_t(rates.from_hz));
  std::vector<int16_t> input;
  std::vector<int16_t> expected(8192);
  std::vector<int16_t> actual(8192);
  size_t compared = 0;
  for (int round = 0; round < 600; ++round) {
    const size_t frames = random() % 4 == 0 ? random() % 3000 : random() % 600;
    input.resize(frames * 2);
    const uint32_t kind = random() % 3;
    for (int16_t& sample : input) {
      if (kind == 0) sample = int16_t(random());
      if (kind == 1) sample = random() % 2 ? int16_t(32767) : int16_t(-32768);
      if (kind == 2) sample = int16_t(int(random() % 2001) - 1000);
    }
    if (frames > 0) {
      ASSERT_EQ(SDL_AudioStreamPut(sdl, input.data(), int(frames * 4)), 0);
    }
    ours.put(input.data(), frames);
    if (random() % 40 == 0) {
      SDL_AudioStreamFlush(sdl);
      ours.flush();
    }
    const size_t wanted = random() % 4000;
    const int got_bytes = SDL_AudioStreamGet(sdl, expected.data(), int(wanted * 4));
    const size_t sdl_frames = got_bytes > 0 ? size_t(got_bytes) / 4 : 0;
    const size_t our_frames = ours.get(actual.data(), wanted);
    ASSERT_EQ(our_frames, sdl_frames) << "round " << round;
    for (size_t i = 0; i < our_frames * 2; ++i)
      ASSERT_EQ(actual[i], expected[i]) << "round " << round << ", sample " << compared + i;
    compared += our_frames * 2;
  }
  EXPECT_GT(compared, 100000u);
  SDL_FreeAudioStream(sdl);
}

INSTANTIATE_TEST_SUITE_P(Rates, SincResamplerTest,
                         testing::Values(RatePair{43478, 44100}, RatePair{22222, 44100}, RatePair{8000, 44100},
                                         RatePair{48000, 44100}, RatePair{96000, 44100}, RatePair{44100, 44100},
                                         RatePair{31250, 48000}),
                         [](const testing::TestParamInfo<RatePair>& info) {
                           return std::to_string(info.param.from_hz) + "_to_" + std::to_string(info.param.to_hz);
                         });

}  // namespace
