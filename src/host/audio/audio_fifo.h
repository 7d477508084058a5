// The queue between the virtual PC and the audio device: the emulation puts interleaved stereo
// frames in, the device's callback takes them out on its own thread. Nothing is ever thrown away:
// the producer waits for room instead (that wait is what paces the virtual PC against the
// device), and a consumer that finds too little plays silence for the rest and counts an underrun.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace host {

class AudioFifo {
 public:
  // Frames queued, producer side.
  void put(const int16_t* interleaved_stereo, size_t frames);
  // Fills `frames` frames; what the queue cannot give is silence, an underrun while counting.
  void take(int16_t* interleaved_stereo, size_t frames);
  // Blocks until at most `frames` are queued, or `timeout` has passed; returns the fill then.
  size_t wait_until_at_most(size_t frames, std::chrono::milliseconds timeout);

  // Underruns count only while the music is meant to flow: after the first frames arrive and
  // until the producer says it is done.
  void stop_counting();

  struct Stats {
    uint64_t frames_put = 0;
    uint64_t frames_taken = 0;    // real frames handed to the device, silence not included
    uint64_t underruns = 0;       // takes that found too little
    uint64_t holes = 0;           // runs of silence put in, however short; one may span takes
    uint64_t missing_frames = 0;  // the silence put in, all holes together
    uint64_t takes = 0;
    uint64_t fill_sum = 0;  // frames queued at the start of each take, summed
    size_t fill_max = 0;
  };
  Stats stats() const;
  size_t fill() const;
  // The lowest fill left after a take since the last call (the queue's slack), then starts afresh.
  size_t take_lowest_fill();

 private:
  mutable std::mutex mutex_;
  std::condition_variable taken_;
  std::vector<int16_t> ring_ = std::vector<int16_t>(2 * 8192);
  size_t read_ = 0;    // in samples, both sides counted
  size_t queued_ = 0;  // in samples
  bool counting_ = false;
  bool stopped_ = false;
  bool in_hole_ = false;  // the last take ended in silence
  size_t lowest_fill_ = SIZE_MAX;
  Stats stats_;
};

}  // namespace host
