/*
 * Converts interleaved signed 16-bit stereo between two sample rates through an SDL audio stream:
 * put() feeds it, get() drains what is ready, and flush() releases the tail the converter holds
 * back.
 */
#include "host/sdl_resampler.h"

#include <SDL_audio.h>

#include "host/platform_resamplers.h"

namespace host {

namespace {

class SdlResampler : public machine::Resampler {
 public:
  SdlResampler(int from_hz, int to_hz)
      : stream_(SDL_NewAudioStream(AUDIO_S16SYS, 2, from_hz, AUDIO_S16SYS, 2, to_hz)) {}
  ~SdlResampler() override {
    if (stream_) SDL_FreeAudioStream(stream_);
  }
  // A copy would free the same stream twice.
  SdlResampler(const SdlResampler&) = delete;
  SdlResampler& operator=(const SdlResampler&) = delete;

  void put(const int16_t* interleaved_stereo, size_t frames) override {
    if (stream_) SDL_AudioStreamPut(stream_, interleaved_stereo, int(frames * FRAME_BYTES));
  }
  // Can return fewer frames than asked for; a missing stream or SDL's -1 on failure also comes out
  // as 0.
  size_t get(int16_t* interleaved_stereo, size_t frames) override {
    int bytes = stream_ ? SDL_AudioStreamGet(stream_, interleaved_stereo, int(frames * FRAME_BYTES)) : 0;
    return bytes > 0 ? size_t(bytes) / FRAME_BYTES : 0;
  }
  void flush() override {
    if (stream_) SDL_AudioStreamFlush(stream_);
  }

 private:
  // One left and one right sample: 2 * 2 = 4 bytes.
  static constexpr size_t FRAME_BYTES = 2 * sizeof(int16_t);
  SDL_AudioStream* stream_;
};

}  // namespace

machine::ResamplerFactory sdl_resamplers() {
  return [](int from_hz, int to_hz) { return std::make_unique<SdlResampler>(from_hz, to_hz); };
}

machine::ResamplerFactory platform_resamplers() { return sdl_resamplers(); }

}  // namespace host
