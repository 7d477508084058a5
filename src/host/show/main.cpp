// korvadin: the show, in a window or headless.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/audio/live_audio.h"
#include "host/sdl/window.h"
#include "host/session/output_paths.h"
#include "host/session/standard_streams.h"
#include "host/session/stop_signals.h"
#include "host/show/live_show.h"
#include "host/show/options.h"
#include "host/show/session.h"
#include "host/show/show_directory.h"
#include "host/version.h"

namespace {

// Returns the process exit status: 1 when the directory or the window fails, 2 when output files
// clash, otherwise what the session returns.
int run(host::ShowOptions options) {
  std::string place_error;
  // Comes first because the directory check and the list of data files below both read
  // options.directory.
  if (!host::place_show(options, place_error)) {
    fprintf(stderr, "korvadin: %s\n", place_error.c_str());
    return 1;
  }
  std::error_code error_code;
  if (!std::filesystem::is_directory(options.directory, error_code)) {
    fprintf(stderr, "korvadin: %s: no such directory (--dir names the show's directory)\n", options.directory.c_str());
    return 1;
  }
  // One --wav and two --shot options give three entries, each under its option's name. The test
  // runs before any session starts, so a refused command line has not yet written an output.
  std::vector<host::NamedPath> outputs;
  if (options.wav_path) outputs.push_back({"--wav", *options.wav_path});
  for (const host::Shot& shot : options.shots) outputs.push_back({"--shot", shot.path});
  if (options.video_path) outputs.push_back({"--video", *options.video_path});
  if (auto clash = host::output_clash(outputs, host::show_data_files(options.directory))) {
    fprintf(stderr, "korvadin: %s\n", clash->c_str());
    return 2;
  }
  // A null front end means no window and no sound device; this path also returns before the stop
  // signals are caught.
  if (options.headless) return host::run_show_session(options, nullptr);

  host::SdlWindow window;
  std::string error;
  if (!window.open("korvadin", options.scale, options.fullscreen, error)) {
    fprintf(stderr, "korvadin: %s\n", error.c_str());
    return 1;
  }
  // SIGINT, SIGTERM and SIGHUP end the show as the shell expects (130, 143, 129).
  host::catch_stop_signals();
  host::LiveAudio audio;
  std::string note;
  // Not fatal: the note is printed and the show still runs with this audio object.
  if (!audio.open(note, /*leave_signals=*/true)) fprintf(stderr, "korvadin: %s\n", note.c_str());
  return host::run_live_show(options, window, audio);
}

}  // namespace

int main(int argc, char** argv) {
  host::settle_standard_streams();
  // Skips argv[0], the program's name, so the parser sees options only.
  std::vector<std::string> arguments(argv + 1, argv + argc);
  host::ParseResult parsed = host::parse_show_options(arguments);
  switch (parsed.outcome) {
    case host::ParseOutcome::Help:
      fputs(host::show_usage().c_str(), stdout);
      return host::standard_output_written("korvadin") ? 0 : 1;
    case host::ParseOutcome::Version:
      printf("korvadin %s\n", host::version_text().c_str());
      return host::standard_output_written("korvadin") ? 0 : 1;
    // Shares status 2 with clashing outputs, so a caller can tell a wrong command line from a run
    // that failed.
    case host::ParseOutcome::Error:
      fprintf(stderr, "korvadin: %s\nkorvadin: --help lists the options\n", parsed.error.c_str());
      return 2;
    case host::ParseOutcome::Run: break;
  }
  int status = run(parsed.options);
  // The program's own words were lost: the run did not end well whatever else it did.
  if (!host::standard_output_written("korvadin") && status == 0) status = 1;
  return status;
}
