#include "host/play/monitor.h"

#include <algorithm>

#include "show/player/api.h"
#include "show/player/mixer.h"
#include "show/player/player_state.h"
#include "show/player/sequencer.h"
#include "show/player/settings.h"
#include "show/player/song.h"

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

void PlayMonitor::forget_played_rows() {
  rows_played_.clear();
  repeated_ = false;
}

namespace {
double seconds_per_tick() { return 1.0 / std::max<uint16_t>(sp::song.ticks_per_second, 1); }
}  // namespace

void PlayMonitor::song_started() {
  tick_frame_ = 0;
  next_frame_ = sp::song.samples_left;
  tick_seconds_ = 0;
  this_tick_seconds_ = seconds_per_tick();
  if (trace_) {
    fprintf(trace_, "# rate %u stereo %d channels %u\n", unsigned(sp::mix_rate), sp::flag_set(sp::flag::STEREO) ? 1 : 0,
            unsigned(sp::song.channel_count));
    write_state(0);
  }
}

void PlayMonitor::tick_done() {
  ++ticks_;
  tick_frame_ = next_frame_;
  next_frame_ += sp::song.samples_left;
  tick_seconds_ += this_tick_seconds_;
  this_tick_seconds_ = seconds_per_tick();
  if (trace_ && tick_frame_ < end_frame()) write_state(ticks_);
}

void PlayMonitor::row_read(uint16_t order, uint8_t row) {
  order_ = order;
  row_ = row;
  ++rows_read_;
  // The row's notes sound from the tick boundary being processed (frame 0 for the first row).
  uint64_t frame = next_frame_;
  if (!rows_played_.insert((uint32_t(order) << 8) | row).second && !repeated_) {
    repeated_ = true;
    repeat_frame_ = frame;
    repeat_tick_seconds_ = tick_seconds_ + this_tick_seconds_;
    repeat_time_ = clock_ ? clock_->now() : 0;
  }
}

void PlayMonitor::write_state(uint64_t tick) {
  fprintf(trace_, "%llu %u %u %u %u %u", (unsigned long long)tick, unsigned(sp::song.next_order),
          unsigned(sp::song.row), unsigned(sp::song.speed_countdown), unsigned(sp::song.speed),
          unsigned(sp::song.ticks_per_second));
  for (uint8_t c = 0; c < sp::song.channel_count && c < sp::CHANNELS; ++c) {
    const sp::ChannelState& channel = sp::channels[c];
    fprintf(trace_, " %u/%u/%u/%u", unsigned(channel.period), unsigned(channel.volume), unsigned(channel.position),
            unsigned(channel.active));
  }
  fputc('\n', trace_);
}

}  // namespace host
