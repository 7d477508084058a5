// How long a song plays before it repeats, found before it is played (where korvadin-play stops
// without --loop): the player measures it on a record of its own (show/player/view.h).
#pragma once

#include <string>
#include <vector>

#include "host/play/options.h"
#include "show/player/view.h"

namespace host {

using show::player::measure_song_length;
using show::player::SongLength;

// The song of a (converted) image as the options' device plays it: at its mixing rate, or, on the
// UltraSound, which ticks at the tick rate itself, tick by tick.
SongLength measure_song_length(const std::vector<uint8_t>& image, const PlayOptions& options);

// "3:07" below an hour, "22:13:20" above.
std::string clock_text(double seconds);

}  // namespace host
