// One module of korvadin-play: a fresh virtual PC running the module player's DOS program
// (show/control/play_module.h), with the host collecting its sound, tracing the player's state,
// deciding where the song ends, and, on a terminal, showing where it is and taking keys.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "host/play/options.h"

namespace host {

class LiveAudio;
class PlayConsole;

// One module to play and where its sound and trace go.
struct ModuleJob {
  std::string path;
  std::optional<std::string> wav_path;
  std::optional<std::string> trace_path;
  size_t number = 1;  // its place in the list, for the display
  size_t count = 1;
};

// What the session plays on besides the virtual PC; each may be absent. The gain is the
// listener's, kept from module to module.
struct PlayHost {
  LiveAudio* live = nullptr;  // absent: the clock runs unpaced (headless)
  PlayConsole* console = nullptr;
  int gain_db = 0;
};

enum class SessionEnd {
  Finished,    // played to its end
  Failed,      // the module, the device or an output file failed; said in one line
  NextModule,  // the listener asked for the next module, the previous one, or to quit
  PreviousModule,
  Quit,
  Stopped,  // a signal asked the program to stop (stop_signal())
};

SessionEnd run_play_session(const ModuleJob& job, const PlayOptions& options, PlayHost& host);

// The bytes of conventional memory DOS has free for a module beside the player on the options'
// device (the module as the player takes it must fit); 0 when the device does not answer.
uint32_t free_module_memory(const PlayOptions& options);

// A line on stderr, above the display when there is one.
void say(PlayHost& host, const std::string& line);

}  // namespace host
