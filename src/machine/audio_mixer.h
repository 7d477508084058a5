// The host mixer: every sound device pushes its frames, at its own rate, as the clock reaches
// them; the mixer converts each source to one output rate (with the resampler the front end
// supplies) and sums them. A front end takes the mixed output for the time that has passed,
// to play it or to write it to a WAV file.
//
// What comes out depends only on what the devices played and when, never on when or how often
// a front end takes it. A source cuts its input for the converter by its own frame count, and
// the converter's output lands at the mixer frames of the times it stands for: a run of frames
// (a stream) starts at the time its device names and goes on at the source's exact rate. A
// stream whose converter holds back more than the mixer's latency covers lands that much later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "machine/resampler.h"
#include "machine/time.h"

namespace machine {

class AudioMixer {
 public:
  static constexpr int OUTPUT_RATE_HZ = 44100;

  // The output runs this far behind the clock, so that the converters of most sources have
  // their frames ready (SDL's resampler holds back about 12 ms from 44.1 kHz up).
  static constexpr Time LATENCY = 30 * MILLISECOND;

  class Source {
   public:
    Source(const ResamplerFactory& resamplers, int rate_hz);
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    int rate_hz() const { return rate_hz_; }
    // Frames come `rate_hz` a second; with the exact rate `numerator / denominator` a second
    // when that is not a whole number (the converter is given `rate_hz`). A new rate ends the
    // stream: what its converter still holds is dropped.
    void set_rate(int rate_hz) { set_rate(rate_hz, rate_hz, 1); }
    void set_rate(int rate_hz, int64_t numerator, int64_t denominator);
    // The next frame pushed plays at `t`. Where that goes on from the stream, the gap (shorter
    // than GAP_LIMIT) is filled with the last frame; otherwise a new stream starts at `t`. A
    // device calls it whenever its frames may not follow on: at its start, after a pause, after
    // a rate change. Frames pushed without it follow on from the last ones.
    void play_from(Time t);
    void push(int16_t left, int16_t right);
    // As many pushes as there are frames.
    void push_frames(const int16_t* interleaved_stereo, size_t frames);
    // The longest gap that a stream bridges with its last frame.
    static constexpr Time GAP_LIMIT = 2 * MILLISECOND;

   private:
    friend class AudioMixer;
    void start_stream(Time t);
    void end_stream();
    int64_t pushed_frames() const { return handed_ + int64_t(pending_.size() / 2); }
    void keep_last_handed();  // and empties pending_
    void hand_over();
    void place_output(int64_t target);
    int64_t output_due() const;
    Time frame_time(int64_t frame) const;
    void take(int32_t* accumulator, int64_t first, size_t frames, bool first_source);
    void drain();
    void retire();
    int64_t queue_end() const { return queue_position_ + int64_t((queue_.size() - queue_head_) / 2); }

    const ResamplerFactory& resamplers_;
    int rate_hz_ = 0;
    int64_t rate_numerator_ = 1;  // frames a second, exactly: numerator / denominator
    int64_t rate_denominator_ = 1;
    std::unique_ptr<Resampler> resampler_;
    bool resampler_fresh_ = false;  // nothing put into it yet
    size_t hold_back_ = 0;          // input frames the converter keeps back
    size_t block_frames_ = 0;       // input frames handed to the converter at a time
    int64_t delay_frames_ = 0;      // how much later than its time the output lands

    // The stream.
    bool live_ = false;
    Time stream_start_ = 0;         // the time of its first frame; once it has ended, of the next
    int64_t handed_ = 0;            // its frames put into the converter, the gap filling included
    int64_t stream_position_ = 0;   // the mixer frame its first output frame lands on
    int64_t placed_ = 0;            // output frames placed from there
    std::vector<int16_t> pending_;  // pushed frames not yet handed to the converter
    int16_t last_handed_[2] = {0, 0};

    // Output frames waiting for the mixer: queue_[queue_head_] lands on mixer frame
    // queue_position_. Where there are none the mixer holds the last level it took.
    std::vector<int16_t> queue_;
    size_t queue_head_ = 0;
    int64_t queue_position_ = 0;
    std::vector<int16_t> converted_;
    int16_t level_[2] = {0, 0};
    bool retired_ = false;  // its device is gone: it plays out what it holds, then goes
    std::function<void()> catch_up_;
  };

  explicit AudioMixer(ResamplerFactory resamplers = {}) : resamplers_(std::move(resamplers)) {}
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // A device that plays in batches when someone looks gives `catch_up`: it is called before the
  // mixer takes the frames, and by the machine at every event, so that every frame due by then
  // has been pushed.
  Source& add_source(int rate_hz, std::function<void()> catch_up = {});
  // The device goes; what its converter holds still plays, at its time.
  void remove_source(Source& source);

  // Brings every source that plays in batches up to the present.
  void catch_up_sources();

  // Appends the interleaved stereo output frames for all time up to `until` - LATENCY.
  void render(Time until, std::vector<int16_t>& out);
  // At the end of a run: empties the converters and appends the frames up to `until` itself.
  void finish(Time until, std::vector<int16_t>& out);
  int64_t frames_rendered() const { return frames_rendered_; }

 private:
  void render_frames_until(Time until, std::vector<int16_t>& out);

  ResamplerFactory resamplers_;
  std::list<Source> sources_;
  std::vector<Source*> playing_in_batches_;  // the sources with a catch-up
  std::vector<int32_t> accumulator_;         // the sum of the sources, kept from render to render
  int64_t frames_rendered_ = 0;
};

}  // namespace machine
