// The live sound path of both programs: the virtual PC keeps to the wall clock a short, steady
// stretch ahead, and the audio device plays from a queue that its sound fills. The device's clock
// never quite agrees with the wall clock; a drift corrector keeps the queue at its aim by a tiny
// change of rate, so nothing is dropped and the queue neither runs dry nor grows. Without an
// audio device the same pacing holds and the sound is not heard.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/audio_feed.h"
#include "host/sdl/audio_calls.h"
#include "machine/front_panel.h"

namespace host {

class LiveAudio {
 public:
  static constexpr int DEVICE_FRAMES = 441;  // one device period: 10 ms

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
  // is no more than the latency's aim behind them.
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
    uint64_t underruns = 0;                                        // the device's asks that found too little
    uint64_t holes = 0;                                            // runs of silence it played instead, however short
    double missing_ms = 0;                                         // all of them together
    double latency_target_ms = 0;                                  // queue plus device buffer, as aimed for now
    double latency_aim_lowest_ms = 0, latency_aim_highest_ms = 0;  // the aim over the run
    double latency_mean_ms = 0;                                    // as found at each of the device's callbacks
    double latency_max_ms = 0;
    double rate_correction = 0;  // the drift corrector's last ratio, less one
  };
  Report report() const;
  // The report in one line for --stats.
  static std::string describe(const Report& report);

 private:
  static void callback(void* self, Uint8* stream, int bytes);

  const SdlAudioCalls* sdl_ = nullptr;
  SDL_AudioDeviceID device_ = 0;
  int device_frames_ = DEVICE_FRAMES;
  std::unique_ptr<AudioFeed> feed_ = std::make_unique<AudioFeed>(false);
  std::vector<int16_t> scaled_;
  double gain_ = 1.0;
  bool paused_ = false;
  std::chrono::steady_clock::time_point paused_at_;
};

}  // namespace host
