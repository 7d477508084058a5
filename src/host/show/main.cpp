// korvadin: the show, in a window or headless.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/audio/live_audio.h"
#include "host/sdl/window.h"
#include "host/session/stop_signals.h"
#include "host/show/live_show.h"
#include "host/show/options.h"
#include "host/show/session.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  host::ParseResult parsed = host::parse_show_options(arguments);
  switch (parsed.outcome) {
    case host::ParseOutcome::Help: fputs(host::show_usage().c_str(), stdout); return 0;
    case host::ParseOutcome::Version: printf("korvadin %s\n", KORVADIN_VERSION); return 0;
    case host::ParseOutcome::Error:
      fprintf(stderr, "korvadin: %s\nkorvadin: --help lists the options\n", parsed.error.c_str());
      return 2;
    case host::ParseOutcome::Run: break;
  }
  std::error_code error_code;
  if (!std::filesystem::is_directory(parsed.options.directory, error_code)) {
    fprintf(stderr, "korvadin: %s: no such directory (--dir names the show's directory)\n",
            parsed.options.directory.c_str());
    return 1;
  }
  if (parsed.options.headless) return host::run_show_session(parsed.options, nullptr);

  host::SdlWindow window;
  std::string error;
  if (!window.open("korvadin", parsed.options.scale, parsed.options.fullscreen, error)) {
    fprintf(stderr, "korvadin: %s\n", error.c_str());
    return 1;
  }
  // SIGINT, SIGTERM and SIGHUP end the show as the shell expects (130, 143, 129).
  host::catch_stop_signals();
  host::LiveAudio audio;
  std::string note;
  if (!audio.open(note, /*leave_signals=*/true)) fprintf(stderr, "korvadin: %s\n", note.c_str());
  return host::run_live_show(parsed.options, window, audio);
}
