#include "host/show/live_show.h"

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "host/session/stop_signals.h"
#include "host/show/live_recording.h"
#include "host/show/session.h"

namespace host {

namespace {

// Short stretches keep the queue to the device small and steady.
constexpr machine::Time SOUND_PERIOD = 5 * machine::MILLISECOND;

// The window's three doors: the newest changed picture to the window, the sound to the audio
// device (which holds the virtual clock back to real time), and the window's keys in.
class LiveFrontEnd : public FrontEnd, PictureOutput, SoundOutput, InputSource {
 public:
  LiveFrontEnd(SdlWindow& window, LiveAudio& audio, const ShowOptions& options)
      : window_(window), audio_(audio), recording_(options, [&window] { return window.take_record_request(); }) {}

  void attach(Session& session) override {
    session.set_sound_period(SOUND_PERIOD);
    session.add(static_cast<PictureOutput&>(*this));
    session.add(static_cast<SoundOutput&>(*this));
    session.add(static_cast<InputSource&>(*this));
    session.add(static_cast<PictureOutput&>(recording_));
    session.add(static_cast<SoundOutput&>(recording_));
  }

  // After the run: the video files finished; false when any failed.
  bool finish_recordings() { return recording_.finish(); }

 private:
  bool wants_picture(const machine::FrontPanel::Retrace& retrace) override {
    return retrace.version != shown_version_;  // an unchanged screen is not scanned again
  }
  void picture(const machine::FrontPanel::Retrace&, const Picture& picture) override {
    shown_version_ = picture.version;
    window_.offer_picture(picture.frame);
  }
  void sound(const std::vector<int16_t>& frames) override { audio_.play(frames); }
  void poll(machine::FrontPanel& panel) override {
    panel.send_keys(window_.take_key_bytes());
    if (window_.quit_requested() || stop_signal()) panel.request_power_off();
  }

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

void print_stats(const SdlWindow::Report& pictures, const LiveAudio::Report& sound, const ShowReport& show) {
  double cpu = cpu_seconds();
  double show_seconds = show.show_seconds;
  fprintf(stderr, "korvadin: %.1f s of show; pictures presented %llu, skipped %llu (%s renderer, %.0f Hz)%s\n",
          show_seconds, static_cast<unsigned long long>(pictures.presented),
          static_cast<unsigned long long>(pictures.skipped), pictures.renderer.c_str(), pictures.refresh_hz,
          pictures.appeared ? "" : "; the window never appeared");
  fprintf(stderr, "korvadin: %s\n", LiveAudio::describe(sound).c_str());
  fprintf(stderr, "korvadin: screen scanned %llu times at %llu retraces, %llu of them with a changed screen\n",
          static_cast<unsigned long long>(show.pictures.scans), static_cast<unsigned long long>(show.pictures.retraces),
          static_cast<unsigned long long>(show.pictures.changed_retraces));
  fprintf(stderr, "korvadin: processor time %.2f s, %.3f s per second of show\n", cpu,
          show_seconds > 0 ? cpu / show_seconds : 0.0);
}

}  // namespace

int run_live_show(const ShowOptions& options, SdlWindow& window, LiveAudio& audio) {
  LiveFrontEnd front_end(window, audio, options);
  std::atomic<bool> done{false};
  int status = 0;
  ShowReport report;
  std::thread machine_thread([&] {
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);  // best effort: sound first
    status = run_show_session(options, &front_end, &report);
    // The show's own end is heard to its last note; a viewer or a signal that ends it is not
    // kept waiting for the queue.
    if (!window.quit_requested() && !stop_signal()) audio.drain();
    done = true;
    window.wake();
  });
  window.run(done);
  machine_thread.join();
  if (!front_end.finish_recordings()) status = 1;
  if (options.stats) print_stats(window.report(), audio.report(), report);
  return status;
}

}  // namespace host
