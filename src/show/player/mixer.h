// The software mixer: every output but the Gravis UltraSound plays `output_ring`, 4,096 unsigned
// 8-bit samples, over and over; each poll renders again the stretch played since the previous
// one, so the whole ring is look-ahead. Volume is a lookup in one of 65 tables, 16-bit sums
// become output bytes through one table that applies gain and clipping at once, and a channel's
// per-frame work is one fixed step repeated up to 1,024 times with no end test in between.
#pragma once

#include <cstdint>

#include "machine/pc.h"

namespace show::player {

constexpr uint16_t RING_BYTES = 4096;
constexpr uint8_t SILENCE_BYTE = 0x80;
constexpr uint16_t WIDE_ZERO = 0x0400;        // silence in `wide_buffer`
constexpr uint16_t NARROWING_ENTRIES = 2048;  // `wide_buffer` words 0..2,047
constexpr uint16_t RUN_MAX = 1024;            // frames of one channel run
constexpr int VOLUME_TABLES = 65;             // volumes 0..64
constexpr int VOLUME_TABLE_BYTES = 256;       // indexed by the raw unsigned sample byte
constexpr uint32_t PERIOD_CLOCK = 14317056;   // a channel at period p plays PERIOD_CLOCK / p bytes/s
constexpr uint16_t DEFAULT_MIX_RATE = 22222;
constexpr uint8_t DEFAULT_WIDE_GAIN = 0x30;
constexpr uint16_t DEFAULT_NARROW_HEADROOM = 0x30;

// The mixer's records are in player_state.h:
// - `mix_rate`: output frames per second; the table rate halved in stereo.
// - `wide_gain`, `narrow_headroom`: gain of the 16-bit to 8-bit conversion (bit 7 ignored, at
//   least 16) and headroom of the 8-bit volume tables.
// - `last_play_position`: ring offset up to which the previous refill mixed (even).
// - `mix_cursor`: where the next frames are added: a ring offset, or a byte offset into
//   `wide_buffer`.
// - `device_byte_map`: output byte translation of the PC speaker and FM outputs.
// - `mix_buffers`: the buffers below.

// The buffers in DOS memory, obtained once by `allocate_mix_buffers`.
struct MixBuffers {
  bool ready = false;
  machine::FarPtr ring;  // `output_ring`; never crosses a 64 KB physical boundary
  uint8_t* output_ring = nullptr;
  uint8_t* wide_buffer = nullptr;      // RING_BYTES little-endian words, with WIDE_MIX
  int8_t* volume_tables = nullptr;     // [volume][sample byte]
  uint8_t* narrowing_table = nullptr;  // with WIDE_MIX
};

// The ring's physical address, for the DMA controller: page (bits 16-19) and offset.
uint32_t output_ring_address();

bool allocate_mix_buffers();
// The DOS memory allocate_mix_buffers takes, in paragraphs, with the header of a second block.
uint16_t mix_buffer_paragraphs(bool wide_mix);
void build_volume_tables();
void build_mix_loop();
uint8_t narrowing(uint16_t wide_word);
// A region of the ring in the three steps the render loop runs around the sequencer's ticks:
// cleared (false when there are no buffers to mix into; `byte_count` is cut at the ring's end),
// the channels added frame by frame, then narrowed to output bytes and charged to the processor.
bool begin_region(uint16_t start, uint16_t& byte_count);
uint16_t region_frames(uint16_t byte_count);
void mix_channels(uint16_t frames);
void end_region(uint16_t start, uint16_t byte_count);
// Renders one channel for at most RUN_MAX frames from accumulator offset `at`; false when the
// channel passed the end of a sample that does not loop. `at` is left where its output stopped.
bool mix_channel_run(uint8_t channel, uint16_t frames, uint16_t& at);
void period_to_step(uint8_t channel, uint16_t period);

// Channel frames mixed since the last call, for charging the work to the processor.
uint32_t take_mixed_channel_frames();

}  // namespace show::player
