// One run of korvadin-play: a fresh virtual PC running the module player's DOS program
// (show/control/play_module.h), with the host collecting its sound, tracing the player's state
// and deciding where the song ends.
#pragma once

#include "host/play_options.h"

namespace host {

class LiveAudio;

// Plays the module; returns the exit status (0, or 1 with a one-line message on stderr when the
// module, the device or an output file fails). Without `live` the clock runs unpaced.
int run_play_session(const PlayOptions& options, LiveAudio* live);

}  // namespace host
