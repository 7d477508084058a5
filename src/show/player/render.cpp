/*
 * Turns the play position's advance into mixed ring bytes, split at the ring's end and then at
 * song ticks; `song.samples_left` carries an unfinished tick into the next region.
 */
#include "show/player/render.h"

#include "show/player/mixer.h"
#include "show/player/player_state.h"
#include "show/player/sequencer.h"
#include "show/player/song.h"

namespace show::player {

void refill_ring(uint16_t play_position) {
  uint16_t p = play_position & uint16_t(RING_BYTES - 2);
  uint16_t previous = last_play_position;
  last_play_position = p;
  if (p > previous) {
    mix_region(previous, uint16_t(p - previous));
  } else {
    // An unchanged position also comes here and remixes the whole ring.
    mix_region(previous, uint16_t(RING_BYTES - previous));
    if (p != 0) mix_region(0, p);
  }
}

void mix_region(uint16_t start, uint16_t byte_count) {
  if (!begin_region(start, byte_count)) return;
  render_frames(region_frames(byte_count));
  end_region(start, byte_count);
}

void render_frames(uint16_t frames) {
  uint16_t remaining = frames;
  uint16_t chunk = remaining >= song.samples_left ? song.samples_left : remaining;
  if (chunk > 0) mix_channels(chunk);
  // With 100 samples left, 250 frames and 120-frame ticks, the runs are 100, 120 and 30.
  while (chunk != remaining) {
    remaining = uint16_t(remaining - chunk);
    play_tick();
    chunk = remaining < song.samples_left ? remaining : song.samples_left;
    mix_channels(chunk);
  }
  // Zero here leaves the due tick to the next call.
  song.samples_left = uint16_t(song.samples_left - chunk);
}

}  // namespace show::player
