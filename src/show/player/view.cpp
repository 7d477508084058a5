#include "show/player/view.h"

#include <algorithm>
#include <cmath>

#include "show/player/api.h"
#include "show/player/outputs/output.h"
#include "show/player/player_state.h"
#include "show/player/song.h"

namespace show::player {

namespace {

constexpr uint32_t TITLE_BYTES = 28;
constexpr uint8_t SAMPLE_ZERO = 0x80;
// How much of a sample ahead of its position a level looks at: about a display frame's worth,
// within these bounds.
constexpr uint32_t WINDOW_LEAST = 64;
constexpr uint32_t WINDOW_MOST = 4096;
constexpr int FRAMES_PER_SECOND_SHOWN = 20;
// The meter spans this many decibels below full scale.
constexpr double METER_RANGE_DB = 36;

// The loudest sample byte from `start` for `count` bytes of a sample at `offset` in the image,
// as a share of full scale.
double sample_peak(uint32_t offset, uint32_t start, uint32_t count, uint32_t length) {
  int peak = 0;
  for (uint32_t i = start; i < std::min(start + count, length); ++i)
    peak = std::max(peak, std::abs(int(song.module.byte(offset + i)) - SAMPLE_ZERO));
  return peak / 128.0;
}

// The peak of the stretch of the sample about to sound, scaled by the channel's volume. Where the
// card plays its own voices it keeps the sample positions, so the level follows the volume and
// the sample's start.
float channel_level(const ChannelState& channel) {
  if (!channel.active || channel.volume == 0 || channel.sample_segment == SILENT_SAMPLE_SEGMENT) return 0;
  uint32_t length = channel.loop_end ? std::min(channel.loop_end, channel.sample_length) : channel.sample_length;
  uint32_t per_frame = channel.step >> 16;
  uint32_t window = std::clamp<uint32_t>(per_frame * mix_rate / FRAMES_PER_SECOND_SHOWN, WINDOW_LEAST, WINDOW_MOST);
  uint32_t start = output().voices ? 0 : channel.position;
  if (channel.loop_end && start >= length) start = channel.loop_begin;
  double amplitude =
      sample_peak(ModuleImage::paragraph(channel.sample_segment), start, window, length) * channel.volume / MAX_VOLUME;
  if (amplitude <= 0) return 0;
  return float(std::clamp(1 + 20 * std::log10(amplitude) / METER_RANGE_DB, 0.0, 1.0));
}

}  // namespace

PlayerView player_view(Levels levels) {
  PlayerView view;
  view.ticks = song.ticks_done;
  view.order = song.playing_order;
  view.pattern = order_entry(song.playing_order);
  view.row = song.playing_row;
  view.next_order = song.next_order;
  view.next_row = song.row;
  view.speed = song.speed;
  view.speed_countdown = song.speed_countdown;
  view.ticks_per_second = song.ticks_per_second;
  view.tick_frames = song.samples_per_tick;
  view.channel_count = uint8_t(std::min<int>(song.channel_count, CHANNELS));
  for (uint8_t c = 0; c < view.channel_count; ++c) {
    const ChannelState& channel = channels[c];
    ChannelView& seen = view.channels[c];
    seen.period = channel.period;
    seen.volume = channel.volume;
    seen.instrument = channel.instrument;
    seen.position = channel.position;
    seen.active = channel.active != 0;
    if (levels == Levels::Measure) seen.level = channel_level(channel);
  }
  return view;
}

SongView song_view() {
  SongView view;
  for (uint32_t i = 0; i < TITLE_BYTES && song.module.byte(i) != 0; ++i) view.title += char(song.module.byte(i));
  view.channel_count = song.channel_count;
  for (uint16_t k = 0; k < song.order_count; ++k) view.orders.push_back(order_entry(k));
  view.mix_rate = mix_rate;
  view.stereo = flag_set(flag::STEREO);
  return view;
}

}  // namespace show::player
