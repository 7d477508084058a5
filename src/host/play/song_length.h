// How long a song plays before it repeats, found before it is played: the player's sequencer
// runs on its own, tick after tick, with nothing mixed and no virtual PC, until the first row
// comes round a second time (where korvadin-play stops without --loop).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct SongLength {
  bool playable = false;      // the player took the module
  bool known = false;         // the repeat was found; otherwise `seconds` is how far the run got
  double seconds = 0;         // to the first repeated row
  uint16_t repeat_order = 0;  // the order entry and row that come round again
  uint8_t repeat_row = 0;
};

// Runs the sequencer ahead on a copy of the (converted) image. `mix_rate` is the output's frames
// per second; with `card_ticks` (the UltraSound, which ticks at the tick rate itself) the ticks
// count at their rate instead. Leaves the player as reset_player() does: measure before playing.
SongLength measure_song_length(const std::vector<uint8_t>& image, uint16_t mix_rate, bool card_ticks);

// "3:07" below an hour, "22:13:20" above.
std::string clock_text(double seconds);

}  // namespace host
