// The show in a window with sound: the virtual PC runs on a thread of its own, paced by the
// audio device, while the main thread reads events and presents the pictures it is handed.
#pragma once

#include "host/audio/live_audio.h"
#include "host/sdl/window.h"
#include "host/show/options.h"

namespace host {

// Runs the show; returns the process exit status.
int run_live_show(const ShowOptions& options, SdlWindow& window, LiveAudio& audio);

}  // namespace host
