// What a front end may see of the player, and nothing it could change: the player's state as it
// stands, copied into plain records (`player_view`, `song_view`), the hooks that say when a row
// is read and a tick is done, and a song's length measured ahead on a player of its own. A front
// end copies what it needs and never holds the player's records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace show::player {

constexpr int CHANNELS = 32;

// Order list entries besides pattern numbers.
constexpr uint8_t ORDER_MARKER = 0xFE;  // skipped
constexpr uint8_t ORDER_END = 0xFF;     // the song goes on from the first entry

struct ChannelView {
  uint16_t period = 0;
  uint8_t volume = 0;      // 0..64
  uint8_t instrument = 0;  // from 0: the module's instrument 1 is 0
  uint16_t position = 0;   // bytes from the sample's first byte
  bool active = false;
  // How loud the channel sounds now, 0..1 on a decibel scale (the terminal's meter); left at 0
  // unless asked for.
  float level = 0;

  bool operator==(const ChannelView&) const = default;
};

struct PlayerView {
  uint64_t ticks = 0;             // ticks done since the player was reset
  uint16_t order = 0;             // the order entry the row read last came from
  uint8_t pattern = 0;            // that entry's pattern (ORDER_END past the list)
  uint8_t row = 0;                // the row read last
  uint16_t next_order = 0;        // the order entry after the one being played
  uint8_t next_row = 0;           // rows read so far from the current pattern
  uint16_t speed = 0;             // ticks per row
  uint16_t speed_countdown = 0;   // ticks left in the current row
  uint16_t ticks_per_second = 0;  // what the tempo gives: tempo x 2 / 5
  uint16_t tick_frames = 0;       // output frames of the tick now beginning
  uint8_t channel_count = 0;      // the channels played: the first `channel_count` of `channels`
  ChannelView channels[CHANNELS];

  bool operator==(const PlayerView&) const = default;
};

// Whether `player_view` looks at the samples' bytes for each channel's level: a display wants it
// once a frame, a trace of every tick does not.
enum class Levels : bool { Skip, Measure };

// The player as it stands.
PlayerView player_view(Levels levels = Levels::Skip);

// What the loaded song is, and how the player plays it.
struct SongView {
  std::string title;            // the header's name, up to its first zero byte, as stored
  uint8_t channel_count = 0;    // the channels enabled in the header
  std::vector<uint8_t> orders;  // the order list as loaded
  uint16_t mix_rate = 0;        // output frames per second
  bool stereo = false;
};

SongView song_view();

// Hooks for a program that watches the player (a trace, a position display, a song-end test).
// They are plain function pointers, called at interrupt level like the sequencer itself; a reset
// of the player removes them.
enum class SequencerEvent : uint8_t { SongStarted, TickDone };
using SequencerObserver = void (*)(SequencerEvent event);
// Called at the start of every row read with the order entry being played and the row number.
using RowObserver = void (*)(uint16_t order, uint8_t row);
void set_sequencer_observer(SequencerObserver observer);
void set_row_observer(RowObserver observer);

// A row of the song by its order entry and row number, as one key.
constexpr uint32_t row_key(uint16_t order, uint8_t row) { return (uint32_t(order) << 8) | row; }

// A row in the song's own time line: where it sounds when the song plays from its start.
struct TimedRow {
  uint32_t key = 0;  // row_key
  double seconds = 0;
};

// How long a song plays before it repeats (where the first row read a second time sounds).
struct SongLength {
  bool playable = false;      // the player took the module
  bool known = false;         // the repeat was found; otherwise `seconds` is how far the run got
  double seconds = 0;         // to the first repeated row
  uint16_t repeat_order = 0;  // the order entry and row that come round again
  uint8_t repeat_row = 0;
  // Every row read before the repeat, in the order played, each once: the song's time line.
  std::vector<TimedRow> rows;
};

// Runs the sequencer through a copy of the module `image` on a player record of its own, tick
// after tick with nothing mixed and no virtual PC, until a row comes round a second time or the
// run has done a bounded amount of work. `mix_rate` is the output's frames per second; with
// `card_ticks` (the UltraSound, which ticks at the tick rate itself) the ticks count at their
// rate instead. The player and the song it may be playing are left as they were.
SongLength measure_song_length(const std::vector<uint8_t>& image, uint16_t mix_rate, bool card_ticks);

}  // namespace show::player
