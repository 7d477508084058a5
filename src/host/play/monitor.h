// Watches the player while korvadin-play runs it: notes the output frame at which each tick
// falls, notices where the song ends (the row after the song's last one, however the song got
// there, or a row played a second time since the listener last moved it), places each row read
// in the song's own time line, and writes the per-tick trace from the player's view:
//   # rate R stereo S channels N
//   tick next_order row speed_countdown speed ticks_per_second period/volume/position/active ...
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <unordered_map>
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
  // The song's time line, measured before it plays; kept by the caller for the monitor's life.
  void set_song(const show::player::SongLength& song);
  // After a jump the listener chose, the song plays on to its end or until a row comes round
  // again from there.
  void forget_played_rows();
  // The jump went past the last order entry: the song ends where the next row would sound.
  void end_at_next_row() { end_at_next_row_ = true; }
  // The sequencer ran ahead unwatched to `order`/`row` (seek.h) and the next tick moved by
  // `frames_moved`: the row read there is where the song now is.
  void seeked(uint16_t order, uint8_t row, int32_t frames_moved);

  // The last row read that lies in the time line: where it sounds in the song, and where in this
  // play (an output frame and the virtual time at which it was read). `placements` counts them.
  struct Placement {
    double song_seconds = 0;
    uint64_t frame = 0;
    int64_t time = 0;
  };
  const Placement& placement() const { return placement_; }
  uint64_t placements() const { return placements_; }
  // The index in the time line of a row, or -1 when the song never plays it from its start.
  long line_index(uint32_t key) const;

  uint64_t rows_read() const { return rows_read_; }

 private:
  static void on_sequencer(uint8_t event);
  static void on_row(uint16_t order, uint8_t row);
  void song_started();
  void tick_done();
  void row_read(uint16_t order, uint8_t row);
  void write_state(const show::player::PlayerView& view);
  void place(uint32_t key, uint64_t frame);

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
  static constexpr uint32_t NO_ROW = 0xFFFFFFFF;
  const show::player::SongLength* song_ = nullptr;
  std::unordered_map<uint32_t, size_t> line_;  // row key to its index in the time line
  uint32_t last_key_ = NO_ROW;                 // the song's last row before it repeats
  uint32_t previous_key_ = NO_ROW;             // the row read before, when no jump came between
  bool end_at_next_row_ = false;
  Placement placement_;
  uint64_t placements_ = 0;
};

}  // namespace host
