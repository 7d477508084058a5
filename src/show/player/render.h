// The render loop of the software outputs: each poll mixes the stretch of the ring played since
// the previous one, and the song's ticks fall where their frames fall. It drives the mixer and
// the sequencer; neither calls the other back.
#pragma once

#include <cstdint>

namespace show::player {

// Mixes the ring from where the previous refill stopped up to `play_position` (even), wrapping.
void refill_ring(uint16_t play_position);
// Mixes `byte_count` bytes of the ring from `start`.
void mix_region(uint16_t start, uint16_t byte_count);
// Produces n output frames: mixes up to each tick boundary and runs the tick there.
void render_frames(uint16_t frames);

}  // namespace show::player
