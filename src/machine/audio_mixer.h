// The host mixer: every sound device pushes its frames, at its own rate, as the clock reaches
// them; the mixer converts each source to one output rate (with the resampler the front end
// supplies) and sums them. A front end takes the mixed output for the time that has passed,
// to play it or to write it to a WAV file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "machine/resampler.h"
#include "machine/time.h"

namespace machine {

class AudioMixer {
 public:
  static constexpr int OUTPUT_RATE_HZ = 44100;

  class Source {
   public:
    Source(const ResamplerFactory& resamplers, int rate_hz);
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    int rate_hz() const { return rate_hz_; }
    void set_rate(int rate_hz);
    void push(int16_t left, int16_t right);
    // As many pushes as there are frames, handed to the converter at the same points.
    void push_frames(const int16_t* interleaved_stereo, size_t frames);
    // For a device that plays in batches when someone looks: called before the mixer takes the
    // frames, so that every frame due by now has been pushed.
    std::function<void()> catch_up;

   private:
    friend class AudioMixer;
    size_t take(int32_t* accumulator, size_t frames);
    void flush_pending();
    void drain();

    static constexpr size_t HAND_OVER_SAMPLES = 1024;  // pending samples that go to the converter
    const ResamplerFactory& resamplers_;
    int rate_hz_;
    std::unique_ptr<Resampler> resampler_;
    std::vector<int16_t> pending_;    // pushed frames not yet handed to the converter
    std::vector<int16_t> converted_;  // what the converter gave, kept from take to take
    int16_t last_[2] = {0, 0};
  };

  explicit AudioMixer(ResamplerFactory resamplers = {}) : resamplers_(std::move(resamplers)) {}
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  Source& add_source(int rate_hz);
  void remove_source(Source& source);

  // The output runs this far behind the clock, so that every converter has its frames ready
  // (SDL's resampler holds back about 14 ms) and no gap has to be filled.
  static constexpr Time LATENCY = 30 * MILLISECOND;

  // Appends the interleaved stereo output frames for all time up to `until` - LATENCY.
  void render(Time until, std::vector<int16_t>& out);
  // At the end of a run: empties the converters and appends the frames up to `until` itself.
  void finish(Time until, std::vector<int16_t>& out);
  int64_t frames_rendered() const { return frames_rendered_; }

 private:
  void render_frames_until(Time until, std::vector<int16_t>& out);
  void catch_up_sources();

  ResamplerFactory resamplers_;
  std::list<Source> sources_;
  std::vector<int32_t> accumulator_;  // the sum of the sources, kept from render to render
  int64_t frames_rendered_ = 0;
};

}  // namespace machine
