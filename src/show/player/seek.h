// What a listener's player does besides the DOS program's functions: going to any row of the
// song by running the sequencer ahead, and muting channels. Both act on the player's record as
// it plays, with interrupts off meanwhile, as the player's own functions are called.
#pragma once

#include <cstdint>

namespace show::player {

struct SeekResult {
  bool reached = false;
  // How much later (or, negative, earlier) the next tick now falls in output frames: the row
  // reached starts a tick afresh from the frame the output mixes next.
  int32_t frames_moved = 0;
};

// Runs the sequencer, tick after tick with nothing mixed and no observer told, until the row
// `row` of order entry `order` has just been read; with `from_start`, from the song's start at
// its first speed and tempo, else on from the row being played. Gives up after a bounded run
// (the row is not on the way), leaving the song wherever it got to.
SeekResult seek_to_row(uint16_t order, uint8_t row, bool from_start);

// Channel `c` (from 0) plays silently while muted; it goes on moving through its sample, so it
// comes back in step. A reset of the player unmutes every channel.
void set_channel_muted(uint8_t c, bool muted);
bool channel_muted(uint8_t c);

}  // namespace show::player
