// One run of korvadin-play: a fresh virtual PC, the module in its DOS memory, and the player
// driven through its functions as a DOS program drives it: PlayerInit, PlayerLoad,
// PlayerResumePoll, PlayerStart, PlayerPoll from a 70 Hz timer service, PlayerStop.
#pragma once

#include "host/play_options.h"

namespace host {

class LiveAudio;

// Plays the module; returns the exit status (0, or 1 with a one-line message on stderr when the
// module, the device or an output file fails). Without `live` the clock runs unpaced.
int run_play_session(const PlayOptions& options, LiveAudio* live);

}  // namespace host
