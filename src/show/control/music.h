// The show's side of the music player: what run_show, fatal_exit and the Right Shift exit ask
// of it, and whether it has been started (so that the error exits stop it only then).
#pragma once

#include <cstdint>

namespace show {

struct SoundSettings;

bool music_started();
// PlayerStop, when the player has been started.
void stop_music();

}  // namespace show
