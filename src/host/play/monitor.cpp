/*
 * Follows the player through its two observer hooks and keeps a running output frame for the next
 * tick boundary. The static callbacks forward to the active monitor: a song start sets the first
 * boundary, other sequencer events move it on, and a row read is tested for the song's end and
 * then placed in the time line. Trace lines are written from the same sequencer events. set_song
 * has to come before the rows are read, or none of them finds a place.
 */
#include "host/play/monitor.h"

#include <algorithm>

#include "show/player/view.h"

namespace host {

namespace sp = show::player;

PlayMonitor* PlayMonitor::active_ = nullptr;

PlayMonitor::PlayMonitor(FILE* trace) : trace_(trace) {
  active_ = this;
  sp::set_sequencer_observer([](sp::SequencerEvent event) { on_sequencer(uint8_t(event)); });
  sp::set_row_observer(on_row);
}

PlayMonitor::~PlayMonitor() {
  sp::set_sequencer_observer(nullptr);
  sp::set_row_observer(nullptr);
  active_ = nullptr;
}

void PlayMonitor::on_sequencer(uint8_t event) {
  if (!active_) return;
  if (event == uint8_t(sp::SequencerEvent::SongStarted))
    active_->song_started();
  else
    active_->tick_done();
}

void PlayMonitor::on_row(uint16_t order, uint8_t row) {
  if (active_) active_->row_read(order, row);
}

uint64_t PlayMonitor::end_frame() const {
  return stop_at_repeat_ && repeated_ ? std::min(limit_frame_, repeat_frame_) : limit_frame_;
}

void PlayMonitor::set_song(const sp::SongLength& song) {
  song_ = &song;
  line_.clear();
  // emplace keeps the first index if a key comes twice. Without a known length last_key_ stays
  // NO_ROW, so no row counts as the song's last.
  for (size_t i = 0; i < song.rows.size(); ++i) line_.emplace(song.rows[i].key, i);
  last_key_ = song.known && !song.rows.empty() ? song.rows.back().key : NO_ROW;
}

long PlayMonitor::line_index(uint32_t key) const {
  auto found = line_.find(key);
  return found == line_.end() ? -1 : long(found->second);
}

void PlayMonitor::forget_played_rows() {
  rows_played_.clear();
  repeated_ = false;
  previous_key_ = NO_ROW;
  end_at_next_row_ = false;
}

void PlayMonitor::seeked(uint16_t order, uint8_t row, int32_t frames_moved) {
  forget_played_rows();
  // The sum is signed so that a move back cannot wrap: frame 500 moved by -800 becomes 0.
  next_frame_ = uint64_t(std::max<int64_t>(int64_t(next_frame_) + frames_moved, 0));
  uint32_t key = sp::row_key(order, row);
  rows_played_.insert(key);
  previous_key_ = key;
  // The row reached sounds from the frame mixed next, a whole tick before the next boundary.
  place(key, next_frame_ - std::min<uint64_t>(next_frame_, sp::player_view().tick_frames));
}

void PlayMonitor::place(uint32_t key, uint64_t frame) {
  // Past the song's end the rows read ahead are never heard.
  if (repeated_ && stop_at_repeat_) return;
  long index = line_index(key);
  if (index < 0) return;
  placement_ = {song_->rows[size_t(index)].seconds, frame, panel_ ? panel_->now() : 0};
  ++placements_;
}

void PlayMonitor::song_started() {
  sp::PlayerView view = sp::player_view();
  next_frame_ = view.tick_frames;
  if (trace_) {
    sp::SongView song = sp::song_view();
    fprintf(trace_, "# rate %u stereo %d channels %u\n", unsigned(song.mix_rate), song.stereo ? 1 : 0,
            unsigned(song.channel_count));
    write_state(view);
  }
}

void PlayMonitor::tick_done() {
  sp::PlayerView view = sp::player_view();
  // Taken before the sum: with next_frame_ at 882 and ticks of 882 frames, the state is tested
  // against frame 882 while the boundary moves on to 1764.
  uint64_t tick_frame = next_frame_;  // where the tick now beginning falls
  next_frame_ += view.tick_frames;
  if (trace_ && tick_frame < end_frame()) write_state(view);
}

void PlayMonitor::row_read(uint16_t order, uint8_t row) {
  ++rows_read_;
  uint32_t key = sp::row_key(order, row);
  // The song's last row leads out of the song, wherever the sequencer goes from there.
  bool past_the_end = end_at_next_row_ || (previous_key_ != NO_ROW && previous_key_ == last_key_);
  end_at_next_row_ = false;
  previous_key_ = key;
  // The row's notes sound from the tick boundary being processed (frame 0 for the first row).
  if ((!rows_played_.insert(key).second || past_the_end) && !repeated_) {
    // The first repeat stands until forget_played_rows clears it. The insert comes first in the
    // condition, so a row is recorded whatever the other tests say.
    repeated_ = true;
    repeat_frame_ = next_frame_;
    repeat_time_ = panel_ ? panel_->now() : 0;
  }
  // Comes after the repeat is noted, so that a play stopping there gives the repeated row no
  // placement.
  place(key, next_frame_);
}

void PlayMonitor::write_state(const sp::PlayerView& view) {
  fprintf(trace_, "%llu %u %u %u %u %u", (unsigned long long)view.ticks, unsigned(view.next_order),
          unsigned(view.next_row), unsigned(view.speed_countdown), unsigned(view.speed),
          unsigned(view.ticks_per_second));
  for (uint8_t c = 0; c < view.channel_count; ++c) {
    const sp::ChannelView& channel = view.channels[c];
    fprintf(trace_, " %u/%u/%u/%u", unsigned(channel.period), unsigned(channel.volume), unsigned(channel.position),
            unsigned(channel.active));
  }
  fputc('\n', trace_);
}

}  // namespace host
