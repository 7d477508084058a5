#include "host/play/status.h"

#include <algorithm>
#include <cmath>

#include "show/player/mixer.h"
#include "show/player/player_state.h"
#include "show/player/song.h"

namespace host {

namespace {

namespace sp = show::player;

constexpr size_t TITLE_BYTES = 28;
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
  const sp::ModuleImage& image = sp::song.module;
  int peak = 0;
  for (uint32_t i = start; i < std::min(start + count, length); ++i)
    peak = std::max(peak, std::abs(int(image.byte(offset + i)) - SAMPLE_ZERO));
  return peak / 128.0;
}

float channel_level(const sp::ChannelState& channel, bool card_voices) {
  if (!channel.active || channel.volume == 0 || channel.sample_segment == sp::SILENT_SAMPLE_SEGMENT) return 0;
  uint32_t length = channel.loop_end ? std::min(channel.loop_end, channel.sample_length) : channel.sample_length;
  uint32_t per_frame = channel.step >> 16;
  uint32_t window = std::clamp<uint32_t>(per_frame * sp::mix_rate / FRAMES_PER_SECOND_SHOWN, WINDOW_LEAST, WINDOW_MOST);
  uint32_t start = card_voices ? 0 : channel.position;
  if (channel.loop_end && start >= length) start = channel.loop_begin;
  double amplitude = sample_peak(sp::ModuleImage::paragraph(channel.sample_segment), start, window, length) *
                     channel.volume / sp::MAX_VOLUME;
  if (amplitude <= 0) return 0;
  return float(std::clamp(1 + 20 * std::log10(amplitude) / METER_RANGE_DB, 0.0, 1.0));
}

}  // namespace

void read_player_status(PlayStatus& status, uint16_t order, uint8_t row, bool card_voices) {
  status.order = order;
  status.order_count = sp::song.order_count;
  status.pattern = sp::order_entry(order);
  status.row = row;
  // The player keeps the tick rate the tempo gives, tempo x 2 / 5.
  status.tempo = unsigned(sp::song.ticks_per_second) * 5 / 2;
  status.speed = sp::song.speed;
  status.levels.resize(std::min<size_t>(sp::song.channel_count, sp::CHANNELS));
  for (size_t c = 0; c < status.levels.size(); ++c) status.levels[c] = channel_level(sp::channels[c], card_voices);
}

std::string module_title(const std::vector<uint8_t>& image) {
  std::string title;
  for (size_t i = 0; i < TITLE_BYTES && i < image.size() && image[i] != 0; ++i)
    title += image[i] >= 0x20 && image[i] < 0x7F ? char(image[i]) : ' ';
  size_t end = title.find_last_not_of(' ');
  size_t begin = title.find_first_not_of(' ');
  return end == std::string::npos ? "" : title.substr(begin, end - begin + 1);
}

}  // namespace host
