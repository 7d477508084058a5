#include "host/show/live_show.h"

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "host/show/live_recording.h"
#include "host/show/session.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/vga.h"

namespace host {

namespace {

// Short stretches keep the queue to the device small and steady.
constexpr machine::Time SOUND_PERIOD = 5 * machine::MILLISECOND;

class LiveFrontEnd : public FrontEnd {
 public:
  LiveFrontEnd(SdlWindow& window, LiveAudio& audio, const ShowOptions& options)
      : window_(window), audio_(audio), recording_(options) {}

  machine::Time sound_period() const override { return SOUND_PERIOD; }

  void sound(machine::Machine& machine, const std::vector<int16_t>& frames) override {
    audio_.play(frames);
    recording_.sound(frames);
    for (uint8_t byte : window_.take_key_bytes()) machine.keyboard->send(byte);
    if (window_.quit_requested()) machine.request_power_off();
  }

  // After the run: the video files finished; false when any failed.
  bool finish_recordings() { return recording_.finish(); }

  void retrace(machine::Machine& machine) override {
    recording_.retrace(machine, window_.take_record_request());
    uint64_t version = machine.vga->picture_version();
    if (version == shown_version_) return;  // an unchanged screen is not scanned again
    shown_version_ = version;
    window_.offer_picture(machine.vga->scan_out());
  }

 private:
  SdlWindow& window_;
  LiveAudio& audio_;
  uint64_t shown_version_ = ~uint64_t(0);
  LiveRecording recording_;
};

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void print_stats(const SdlWindow::Report& pictures, const LiveAudio::Report& sound, double show_seconds) {
  double cpu = cpu_seconds();
  fprintf(stderr, "korvadin: %.1f s of show; pictures presented %llu, skipped %llu (%s renderer, %.0f Hz)\n",
          show_seconds, static_cast<unsigned long long>(pictures.presented),
          static_cast<unsigned long long>(pictures.skipped), pictures.renderer.c_str(), pictures.refresh_hz);
  if (sound.device)
    fprintf(stderr,
            "korvadin: audio underruns %llu; latency %.0f ms aimed, %.1f ms mean, %.1f ms at most; "
            "device clock correction %+.2f %%\n",
            static_cast<unsigned long long>(sound.underruns), sound.latency_target_ms, sound.latency_mean_ms,
            sound.latency_max_ms, sound.rate_correction * 100);
  else
    fprintf(stderr, "korvadin: no audio device; paced by the wall clock\n");
  fprintf(stderr, "korvadin: processor time %.2f s, %.3f s per second of show\n", cpu,
          show_seconds > 0 ? cpu / show_seconds : 0.0);
}

}  // namespace

int run_live_show(const ShowOptions& options, SdlWindow& window, LiveAudio& audio) {
  LiveFrontEnd front_end(window, audio, options);
  std::atomic<bool> done{false};
  int status = 0;
  double show_seconds = 0;
  std::thread machine_thread([&] {
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);  // best effort: sound first
    status = run_show_session(options, &front_end, &show_seconds);
    audio.drain();
    done = true;
    window.wake();
  });
  window.run(done);
  machine_thread.join();
  if (!front_end.finish_recordings()) status = 1;
  if (options.stats) print_stats(window.report(), audio.report(), show_seconds);
  return status;
}

}  // namespace host
