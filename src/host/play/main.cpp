// korvadin-play: plays S3M modules through the show's own music player on the virtual PC.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/live_audio.h"
#include "host/play/console.h"
#include "host/play/list.h"
#include "host/play/module_info.h"
#include "host/play/options.h"
#include "host/session/standard_streams.h"
#include "host/session/stop_signals.h"
#include "host/version.h"

namespace {

// The audio device, opened with the stop signals held back from the threads the sound library
// starts, so that they always reach the player's own thread.
std::unique_ptr<host::LiveAudio> open_audio() {
  sigset_t stops, before;
  sigemptyset(&stops);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  auto audio = std::make_unique<host::LiveAudio>();
  std::string note;
  // The player reads the signals itself; the sound library would turn them into events.
  bool opened = audio->open(note, true);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (!opened) fprintf(stderr, "korvadin-play: %s\n", note.c_str());
  return audio;
}

int run(const host::PlayOptions& options) {
  if (options.info) return host::print_module_info(options);
  if (!options.rate_note.empty()) fprintf(stderr, "korvadin-play: %s\n", options.rate_note.c_str());

  host::catch_stop_signals();
  std::unique_ptr<host::LiveAudio> audio = options.headless ? nullptr : open_audio();
  host::PlayConsole console(/*keys=*/!options.headless, /*display=*/!options.quiet);
  host::PlayHost host{audio.get(), &console};
  int status = host::play_list(options, host);
  if (options.stats && audio)
    fprintf(stderr, "korvadin-play: %s\n", host::LiveAudio::describe(audio->report()).c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  host::settle_standard_streams();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  host::PlayParseResult parsed = host::parse_play_options(arguments);
  switch (parsed.outcome) {
    case host::PlayParseOutcome::Help:
      fputs(host::play_usage().c_str(), stdout);
      return host::standard_output_written("korvadin-play") ? 0 : 1;
    case host::PlayParseOutcome::Version:
      printf("korvadin-play %s\n", host::version_text().c_str());
      return host::standard_output_written("korvadin-play") ? 0 : 1;
    case host::PlayParseOutcome::Error:
      fprintf(stderr, "korvadin-play: %s\n%s", parsed.error.c_str(), host::play_usage().c_str());
      return 2;
    case host::PlayParseOutcome::Run: break;
  }
  int status = run(parsed.options);
  if (!host::standard_output_written("korvadin-play") && status == 0) status = 1;
  return status;
}
