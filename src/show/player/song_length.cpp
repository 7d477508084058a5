// measure_song_length (view.h): the sequencer alone, on a player record of its own.
#include <algorithm>
#include <memory>
#include <unordered_set>

#include "show/player/api.h"
#include "show/player/player_state.h"
#include "show/player/sequencer.h"
#include "show/player/song.h"
#include "show/player/view.h"

namespace show::player {

namespace {

// Every song repeats within 16,384 rows, but a row may last 65,535 ticks: the run gives up
// after this much work (under half a second; more than a day of song at the highest tempo) and
// says how far it got.
constexpr uint64_t MOST_TICKS = 10'000'000;

// The rows read so far, each by its order entry and row number, and when each sounds.
class RowsPlayed {
 public:
  explicit RowsPlayed(std::vector<TimedRow>& line) : line_(line) {}
  // True when the row read last was read before; otherwise it joins the time line.
  bool last_comes_round(double seconds) {
    uint32_t key = row_key(song.playing_order, song.playing_row);
    if (!rows_.insert(key).second) return true;
    line_.push_back({key, seconds});
    return false;
  }

 private:
  std::unordered_set<uint32_t> rows_;
  std::vector<TimedRow>& line_;
};

}  // namespace

SongLength measure_song_length(const std::vector<uint8_t>& image, uint16_t mix_rate, bool card_ticks) {
  SongLength length;
  // The player reads the image in place and clears loop fields in it: a copy of its own, in
  // whole paragraphs as DOS would hold it.
  std::vector<uint8_t> copy(image);
  copy.resize((copy.size() + 15) / 16 * 16);
  auto record = std::make_unique<PlayerState>();
  record->mix_rate = mix_rate;
  PlayerStateSwitch measuring(*record);
  if (load_module(0, uint32_t(copy.size()), copy.data()) != LoadError::None) return length;
  length.playable = true;

  // The tick boundary being passed: a row read there sounds from this frame, or this time at the
  // tick rate. Each tick lasts what the tick rate was when it began.
  uint64_t frame = 0;
  double seconds = 0;
  RowsPlayed rows(length.rows);
  auto now = [&] { return card_ticks ? seconds : double(frame) / mix_rate; };
  start_song();
  bool repeated = rows.last_comes_round(0);
  while (!repeated && song.ticks_done < MOST_TICKS) {
    frame += song.samples_per_tick;
    seconds += 1.0 / std::max<uint16_t>(song.ticks_per_second, 1);
    play_tick();
    if (flag_set(flag::ROW_JUST_READ)) repeated = rows.last_comes_round(now());
  }
  length.known = repeated;
  length.seconds = now();
  length.repeat_order = song.playing_order;
  length.repeat_row = song.playing_row;
  return length;
}

}  // namespace show::player
