// korvadin-play: plays any S3M module through the show's own music player on the virtual PC.
#include <cstdio>
#include <string>
#include <vector>

#include "host/live_audio.h"
#include "host/play_options.h"
#include "host/play_session.h"

// The exit status is 0 for help and version, 2 for options that do not parse, and otherwise
// whatever the session returns.
int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  host::PlayParseResult parsed = host::parse_play_options(arguments);
  switch (parsed.outcome) {
    case host::PlayParseOutcome::Help: fputs(host::play_usage().c_str(), stdout); return 0;
    case host::PlayParseOutcome::Version: printf("korvadin-play %s\n", KORVADIN_VERSION); return 0;
    case host::PlayParseOutcome::Error:
      fprintf(stderr, "korvadin-play: %s\n%s", parsed.error.c_str(), host::play_usage().c_str());
      return 2;
    case host::PlayParseOutcome::Run: break;
  }
  // Without a LiveAudio the session gets a null pointer, and no sound device is opened.
  if (parsed.options.headless) return host::run_play_session(parsed.options, nullptr);
  host::LiveAudio audio;
  std::string note;
  // A failure to open is only reported; the session still runs and is handed the same object.
  if (!audio.open(note)) fprintf(stderr, "korvadin-play: %s\n", note.c_str());
  return host::run_play_session(parsed.options, &audio);
}
