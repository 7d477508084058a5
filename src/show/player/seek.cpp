#include "show/player/seek.h"

#include "machine/pc.h"
#include "show/player/api.h"
#include "show/player/player_state.h"
#include "show/player/sequencer.h"
#include "show/player/song.h"

namespace show::player {

namespace {

// More than a day of song at the highest tempo; a second or so of work at most.
constexpr uint64_t MOST_SEEK_TICKS = 10'000'000;

bool at_row(uint16_t order, uint8_t row) {
  return flag_set(flag::ROW_JUST_READ) && song.playing_order == order && song.playing_row == row;
}

// Interrupts off while it lives, as they were before after it: no poll runs the player meanwhile.
class InterruptsOff {
 public:
  InterruptsOff() : enabled_(machine::pc().interrupts_enabled()) { machine::pc().cli(); }
  ~InterruptsOff() {
    if (enabled_) machine::pc().sti();
  }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;

 private:
  bool enabled_;
};

}  // namespace

SeekResult seek_to_row(uint16_t order, uint8_t row, bool from_start) {
  InterruptsOff quiet;
  SeekResult result;
  uint16_t left_before = song.samples_left;
  // The sequencer's watchers count ticks as output frames: these are none.
  SequencerObserver sequencer_observer = player_state.sequencer_observer;
  RowObserver row_observer = player_state.row_observer;
  player_state.sequencer_observer = nullptr;
  player_state.row_observer = nullptr;
  if (from_start && rewind_song()) {
    read_row();
    update_timing();
  }
  for (uint64_t ticks = 0; !(result.reached = at_row(order, row)) && ticks < MOST_SEEK_TICKS; ++ticks) play_tick();
  player_state.sequencer_observer = sequencer_observer;
  player_state.row_observer = row_observer;
  result.frames_moved = int32_t(song.samples_left) - int32_t(left_before);
  return result;
}

void set_channel_muted(uint8_t c, bool muted) {
  if (c >= CHANNELS) return;
  InterruptsOff quiet;
  uint32_t bit = uint32_t(1) << c;
  player_state.muted_channels = muted ? player_state.muted_channels | bit : player_state.muted_channels & ~bit;
  apply_volume(c);
}

bool channel_muted(uint8_t c) { return c < CHANNELS && (player_state.muted_channels >> c) & 1; }

}  // namespace show::player
