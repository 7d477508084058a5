// The live sound path of both programs: the virtual PC keeps to the wall clock a short, steady
// stretch ahead, and the audio device plays from a queue that its sound fills. The device's clock
// never quite agrees with the wall clock; a drift corrector keeps the queue at its aim by a tiny
// change of rate, so nothing is dropped and the queue neither runs dry nor grows. Without an
// audio device the same pacing holds and the sound is not heard.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "host/audio/audio_fifo.h"
#include "host/audio/drift_corrector.h"
#include "host/sdl/audio_calls.h"
#include "machine/front_panel.h"

namespace host {

class LiveAudio {
 public:
  static constexpr int DEVICE_FRAMES = 441;  // one device period: 10 ms
  static constexpr int QUEUE_AHEAD_MS = 30;  // what the queue holds beyond the device's own buffer

  LiveAudio() = default;
  ~LiveAudio();
  LiveAudio(const LiveAudio&) = delete;
  LiveAudio& operator=(const LiveAudio&) = delete;

  // Opens the audio device; false when there is none, with a line for the user in `note`.
  // Either way play() paces the caller. With `leave_signals` the sound library installs no
  // signal handlers: the program reads the signals itself.
  bool open(std::string& note, bool leave_signals = false);
  bool has_device() const { return device_ != 0; }

  // Queues interleaved stereo frames at the host mixer's rate, then waits until the wall clock
  // is no more than QUEUE_AHEAD_MS behind them.
  void play(const std::vector<int16_t>& frames);
  // Waits until everything queued has been heard.
  void drain();
  // Paused, the device plays silence and what is queued waits; the pacing starts again from
  // the moment of resuming, so the machine does not rush to catch up.
  void set_paused(bool paused);
  // A factor on the level of what play() queues (1: as the machine made it); sums past full
  // scale are clipped.
  void set_gain(double gain) { gain_ = gain; }

  struct Report {
    bool device = false;
    uint64_t underruns = 0;
    double latency_target_ms = 0;  // queue plus device buffer, as aimed for
    double latency_mean_ms = 0;    // as found at each of the device's callbacks
    double latency_max_ms = 0;
    double rate_correction = 0;  // the drift corrector's last ratio, less one
  };
  Report report() const;

 private:
  static void callback(void* self, Uint8* stream, int bytes);
  void pace_by_wall_clock();

  const SdlAudioCalls* sdl_ = nullptr;
  SDL_AudioDeviceID device_ = 0;
  int device_frames_ = DEVICE_FRAMES;
  AudioFifo fifo_;
  DriftCorrector corrector_{size_t(machine::FrontPanel::SOUND_RATE_HZ) * QUEUE_AHEAD_MS / 1000};
  std::vector<int16_t> corrected_;
  std::vector<int16_t> scaled_;
  double gain_ = 1.0;
  bool paused_ = false;
  std::chrono::steady_clock::time_point paused_at_;
  // The frames handed over, against the time since the first of them.
  uint64_t frames_played_ = 0;
  std::chrono::steady_clock::time_point wall_start_;
  bool wall_started_ = false;
};

}  // namespace host
