// Everything the player remembers from one call to the next, in one record. A program starts the
// player afresh by assigning a new record (`reset_player`), so nothing can be left out of a reset.
// Each part of the player names its fields through the references below (or, for fields no other
// part reads, references of its own), so the code reads as if they were plain variables.
#pragma once

#include <cstdint>
#include <utility>

#include "show/player/mix_loop.h"
#include "show/player/mixer.h"
#include "show/player/outputs/gus.h"
#include "show/player/outputs/irq.h"
#include "show/player/outputs/sample_timer.h"
#include "show/player/sequencer.h"
#include "show/player/settings.h"
#include "show/player/song.h"

namespace show::player {

struct PlayerState {
  constexpr PlayerState() { fill_device_byte_map(device_byte_map); }

  // The entry point: PlayerInit's flags and device, and whether a poll is mixing.
  uint16_t player_flags = 0;
  DeviceSettings device;
  bool mixing = false;

  // The song and its channels.
  SongState song;
  ChannelState channels[CHANNELS];
  LoadError last_load_error = LoadError::None;
  SequencerObserver sequencer_observer = nullptr;
  RowObserver row_observer = nullptr;
  uint32_t muted_channels = 0;  // a bit per channel the listener silenced (seek.h)

  // The mixer.
  uint16_t mix_rate = DEFAULT_MIX_RATE;
  uint8_t wide_gain = DEFAULT_WIDE_GAIN;
  uint16_t narrow_headroom = DEFAULT_NARROW_HEADROOM;
  uint16_t last_play_position = 0;
  uint16_t mix_cursor = 0;
  uint8_t device_byte_map[256] = {};
  MixBuffers mix_buffers;
  MixSteps mix_steps_kind = nullptr;
  uint16_t frame_stride = 1;  // accumulator bytes per frame
  uint16_t slot_bytes = 1;    // accumulator bytes per channel slot: a byte, or a WIDE_MIX word
  uint32_t mixed_channel_frames = 0;

  // The outputs.
  SavedIrqVector saved_irq_vector;
  uint16_t sb_microseconds_per_byte = 0;
  uint16_t soft_play_position = 0;
  uint16_t sample_divisor = 0;
  SharedService shared;
  GusOutputState gus;
};

extern PlayerState player_state;

inline constexpr uint16_t& player_flags = player_state.player_flags;
inline constexpr DeviceSettings& device = player_state.device;
inline constexpr SongState& song = player_state.song;
inline constexpr ChannelState (&channels)[CHANNELS] = player_state.channels;
inline constexpr uint16_t& mix_rate = player_state.mix_rate;
inline constexpr uint8_t& wide_gain = player_state.wide_gain;
inline constexpr uint16_t& narrow_headroom = player_state.narrow_headroom;
inline constexpr uint16_t& last_play_position = player_state.last_play_position;
inline constexpr uint16_t& mix_cursor = player_state.mix_cursor;
inline constexpr uint8_t (&device_byte_map)[256] = player_state.device_byte_map;
inline constexpr MixBuffers& mix_buffers = player_state.mix_buffers;
inline constexpr SavedIrqVector& saved_irq_vector = player_state.saved_irq_vector;
inline constexpr uint16_t& sb_microseconds_per_byte = player_state.sb_microseconds_per_byte;
inline constexpr uint16_t& soft_play_position = player_state.soft_play_position;
inline constexpr uint16_t& sample_divisor = player_state.sample_divisor;

// Makes `record` the player's state while it lives; the player's own record waits aside, untouched,
// and is back as it was at the end. For a run of the sequencer that must not disturb the song the
// player may be playing (measure_song_length). The player's code names its fields through the
// references above, fixed at build time, so the switch exchanges the records' contents. Nothing
// may reach the PC inside the switch, so no interrupt can run the player on the wrong record.
class PlayerStateSwitch {
 public:
  explicit PlayerStateSwitch(PlayerState& record) : record_(record) { std::swap(player_state, record_); }
  ~PlayerStateSwitch() { std::swap(player_state, record_); }
  PlayerStateSwitch(const PlayerStateSwitch&) = delete;
  PlayerStateSwitch& operator=(const PlayerStateSwitch&) = delete;

 private:
  PlayerState& record_;
};

inline bool flag_set(uint16_t bit) { return (player_flags & bit) != 0; }

}  // namespace show::player
