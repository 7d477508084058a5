// The machine's side of the live sound path, on a clock it is given: each piece of sound is
// corrected for the device's clock drift and queued, and the feed says when the next piece is
// due so that the machine keeps the queue at its aim against the wall clock. The aim adapts to
// how the device has fared (see LatencyAim). LiveAudio runs it on the real clock; tests run it on
// a clock of their own, with a device of their own that takes frames from take().
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/audio/audio_fifo.h"
#include "host/audio/drift_corrector.h"
#include "host/audio/latency_aim.h"

namespace host {

class AudioFeed {
 public:
  static constexpr int RATE_HZ = 44100;
  // A host that fell this far behind carries on from where it is rather than rushing to catch up.
  static constexpr double GIVE_UP_CATCHING_UP_SECONDS = 0.25;

  // `to_device`: false when there is no device; then the feed only paces.
  explicit AudioFeed(bool to_device);

  // Queues interleaved stereo frames at `now` (seconds on the caller's clock) and returns when
  // the next may come, on the same clock.
  double put(const int16_t* interleaved_stereo, size_t frames, double now);
  // The queue's limit: the machine waits while the queue holds more. It leaves room beyond the
  // aim for as long as the ceiling, so that a device put off and catching up finds it all; only
  // a device far slower than the wall clock ever holds the machine back, at twice the aim.
  size_t most_frames() const;
  // A pause: the timeline moves on by `seconds` without sound.
  void shift(double seconds) { start_ += seconds; }

  // The device's side.
  void take(int16_t* interleaved_stereo, size_t frames) { fifo_.take(interleaved_stereo, frames); }
  AudioFifo& fifo() { return fifo_; }
  const AudioFifo& fifo() const { return fifo_; }
  const LatencyAim& aim() const { return aim_; }
  const DriftCorrector& corrector() const { return corrector_; }

 private:
  bool to_device_;
  AudioFifo fifo_;
  LatencyAim aim_;
  DriftCorrector corrector_;
  std::vector<int16_t> corrected_;
  uint64_t frames_played_ = 0;
  bool started_ = false;
  double start_ = 0;  // the time of the first frame, moved on by pauses and by giving up
};

}  // namespace host
