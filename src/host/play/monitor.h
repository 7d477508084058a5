// Watches the player while korvadin-play runs it: notes the output frame at which each tick
// falls, notices the first row that would be played a second time (where the song starts to
// repeat), and writes the per-tick trace from the player's view:
//   # rate R stereo S channels N
//   tick next_order row speed_countdown speed ticks_per_second period/volume/position/active ...
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <unordered_set>

#include "machine/front_panel.h"
#include "show/player/view.h"

namespace host {

class PlayMonitor {
 public:
  static constexpr uint64_t NO_END = std::numeric_limits<uint64_t>::max();

  // Becomes the player's observer (one monitor at a time); `trace` may be null.
  explicit PlayMonitor(FILE* trace);
  ~PlayMonitor();
  PlayMonitor(const PlayMonitor&) = delete;
  PlayMonitor& operator=(const PlayMonitor&) = delete;

  // Ticks at or after this output frame are not traced (the end of what is played).
  void set_end_frame(uint64_t frame) { limit_frame_ = frame; }
  uint64_t end_frame() const;
  // When `stop_at_repeat`, the end frame becomes the frame of the first repeated row.
  void set_stop_at_repeat(bool stop) { stop_at_repeat_ = stop; }
  bool repeated() const { return repeated_; }
  // The virtual time at which the repeated row was read (for an output whose ticks are not
  // counted in frames).
  int64_t repeat_time() const { return repeat_time_; }
  void set_panel(const machine::FrontPanel* panel) { panel_ = panel; }
  // After a jump the listener chose, the song plays on until a row comes round again from there.
  void forget_played_rows();

  uint64_t rows_read() const { return rows_read_; }

 private:
  static void on_sequencer(uint8_t event);
  static void on_row(uint16_t order, uint8_t row);
  void song_started();
  void tick_done();
  void row_read(uint16_t order, uint8_t row);
  void write_state(const show::player::PlayerView& view);

  static PlayMonitor* active_;
  FILE* trace_;
  uint64_t next_frame_ = 0;  // output frame of the next tick boundary
  uint64_t limit_frame_ = NO_END;
  bool stop_at_repeat_ = true;
  bool repeated_ = false;
  uint64_t repeat_frame_ = 0;
  int64_t repeat_time_ = 0;
  const machine::FrontPanel* panel_ = nullptr;
  uint64_t rows_read_ = 0;
  std::unordered_set<uint32_t> rows_played_;
};

}  // namespace host
