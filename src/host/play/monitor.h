// Watches the player while korvadin-play runs it: counts ticks and the output frame at which
// each falls, notices the first row that would be played a second time (where the song starts
// to repeat), and writes the per-tick trace:
//   # rate R stereo S channels N
//   tick next_order row speed_countdown speed ticks_per_second period/volume/position/active ...
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <unordered_set>

#include "machine/clock.h"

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
  uint64_t repeat_frame() const { return repeat_frame_; }
  // The song's time at the repeated row, counting each tick as the tick rate makes it (for an
  // output whose ticks are not counted in frames).
  double repeat_tick_seconds() const { return repeat_tick_seconds_; }
  // The virtual time at which the repeated row was read (for an output whose ticks are not
  // counted in frames).
  int64_t repeat_time() const { return repeat_time_; }
  void set_clock(const machine::Clock* clock) { clock_ = clock; }
  // After a jump the listener chose, the song plays on until a row comes round again from there.
  void forget_played_rows();

  uint64_t ticks() const { return ticks_; }
  uint64_t tick_frame() const { return tick_frame_; }  // output frame at which the tick now running began
  double tick_seconds() const { return tick_seconds_; }
  uint16_t order() const { return order_; }
  uint8_t row() const { return row_; }
  uint64_t rows_read() const { return rows_read_; }

 private:
  static void on_sequencer(uint8_t event);
  static void on_row(uint16_t order, uint8_t row);
  void song_started();
  void tick_done();
  void row_read(uint16_t order, uint8_t row);
  void write_state(uint64_t tick);

  static PlayMonitor* active_;
  FILE* trace_;
  uint64_t ticks_ = 0;
  uint64_t tick_frame_ = 0;  // output frame at which the tick now running began
  uint64_t next_frame_ = 0;  // output frame of the next tick boundary
  uint64_t limit_frame_ = NO_END;
  double tick_seconds_ = 0;       // the song's time at the start of the tick now running
  double this_tick_seconds_ = 0;  // how long that tick lasts at the tick rate
  bool stop_at_repeat_ = true;
  bool repeated_ = false;
  uint64_t repeat_frame_ = 0;
  double repeat_tick_seconds_ = 0;
  int64_t repeat_time_ = 0;
  const machine::Clock* clock_ = nullptr;
  uint16_t order_ = 0;
  uint8_t row_ = 0;
  uint64_t rows_read_ = 0;
  std::unordered_set<uint32_t> rows_played_;
};

}  // namespace host
