#include "host/play/song_length.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/play/monitor.h"
#include "show/player/api.h"
#include "show/player/mixer.h"
#include "show/player/player_state.h"
#include "show/player/sequencer.h"
#include "show/player/song.h"

namespace host {

namespace {

namespace sp = show::player;

// Every song repeats within 16,384 rows, but a row may last 65,535 ticks: the run gives up
// after this much work (under half a second; more than a day of song at the highest tempo) and
// says how far it got.
constexpr uint64_t MOST_TICKS = 10'000'000;

}  // namespace

SongLength measure_song_length(const std::vector<uint8_t>& image, uint16_t mix_rate, bool card_ticks) {
  SongLength length;
  sp::reset_player();
  sp::mix_rate = mix_rate;
  // The player reads the image in place and clears loop fields in it: a copy of its own, in
  // whole paragraphs as DOS would hold it.
  std::vector<uint8_t> copy(image);
  copy.resize((copy.size() + 15) / 16 * 16);
  if (sp::load_module(0, uint32_t(copy.size()), copy.data()) == sp::LoadError::None) {
    length.playable = true;
    PlayMonitor monitor(nullptr);
    sp::start_song();
    while (!monitor.repeated() && monitor.ticks() < MOST_TICKS) sp::play_tick();
    length.known = monitor.repeated();
    if (card_ticks)
      length.seconds = length.known ? monitor.repeat_tick_seconds() : monitor.tick_seconds();
    else
      length.seconds = double(length.known ? monitor.repeat_frame() : monitor.tick_frame()) / mix_rate;
    length.repeat_order = monitor.order();
    length.repeat_row = monitor.row();
  }
  sp::reset_player();
  return length;
}

std::string clock_text(double seconds) {
  auto whole = uint64_t(std::max(0.0, std::floor(seconds)));
  char text[32];
  if (whole < 3600)
    snprintf(text, sizeof text, "%u:%02u", unsigned(whole / 60), unsigned(whole % 60));
  else
    snprintf(text, sizeof text, "%llu:%02u:%02u", (unsigned long long)(whole / 3600), unsigned(whole / 60 % 60),
             unsigned(whole % 60));
  return text;
}

}  // namespace host
