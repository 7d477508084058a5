// The module in memory and the two records the whole player shares: `SongState` (position and
// timing) and the 32 `ChannelState` records. The module image is read in place for as long as
// the player runs, so every read of it goes through `ModuleImage`, which keeps it inside the
// image: a module is outside input and may point anywhere.
#pragma once

#include <cstdint>

#include "show/player/s3m_format.h"
#include "show/player/view.h"

namespace show::player {

// CHANNELS, ORDER_MARKER and ORDER_END are in view.h.
constexpr int INSTRUMENT_SLOTS = 99;  // there is one `c2spd` slot per instrument number 1..99
constexpr uint8_t ROWS_PER_PATTERN = 64;

// Note bytes besides (octave << 4) | semitone.
constexpr uint8_t NOTE_NONE = 0xFF;
constexpr uint8_t NOTE_OFF = 0xFE;
constexpr uint8_t SEMITONES = 12;

// The header fields of the file are in s3m_format.h.

// Pattern rows start after the packed length word.
constexpr uint16_t PATTERN_ROWS_OFFSET = 2;

constexpr uint8_t MAX_VOLUME = 64;

// The module file in conventional memory, byte for byte, from a paragraph boundary.
struct ModuleImage {
  uint16_t segment = 0;
  uint32_t bytes = 0;       // the extent of the image; nothing after it is read or written
  uint8_t* data = nullptr;  // the image's first byte in the machine's memory

  static uint32_t paragraph(uint16_t parapointer) { return uint32_t(parapointer) << 4; }
  // Reads outside the image see zero bytes: a row closes, a table entry is empty.
  uint8_t byte(uint32_t offset) const { return offset < bytes ? data[offset] : 0; }
  uint16_t word(uint32_t offset) const { return uint16_t(byte(offset) | (byte(offset + 1) << 8)); }
  void write_word(uint32_t offset, uint16_t value) {
    if (offset < bytes && bytes - offset >= 2) {
      data[offset] = uint8_t(value);
      data[offset + 1] = uint8_t(value >> 8);
    }
  }
};

struct SongState {
  ModuleImage module;
  uint16_t order_count = 0;
  uint8_t instrument_count = 0;
  uint8_t channel_count = 4;   // what the volume tables are built for before a module is loaded
  uint16_t pattern_count = 0;  // patterns numbered at and above this play as empty patterns
  uint16_t c2spd[INSTRUMENT_SLOTS] = {};
  uint16_t speed = 0;  // ticks per row
  uint16_t ticks_per_second = 0;
  uint16_t samples_per_tick = 0;  // output frames per tick
  uint16_t samples_left = 0;      // frames left in the current tick
  uint16_t speed_countdown = 0;   // ticks left in the current row
  uint16_t pattern = 0;           // parapointer of the pattern being played; 0: an empty pattern
  uint16_t pattern_offset = 0;    // offset in that pattern of the next row to read
  uint16_t next_order = 0;        // order entry after the one being played
  uint8_t row = 0;                // rows read so far from the current pattern
  uint16_t playing_order = 0;     // the order entry the row read last came from
  uint8_t playing_row = 0;        // and that row's number
  uint64_t ticks_done = 0;        // since the player was reset
};

// Bits of `ChannelState::voice_requests`, acted on by the Gravis UltraSound output.
namespace voice_request {
constexpr uint8_t START = 0x01;
constexpr uint8_t VOLUME = 0x02;
constexpr uint8_t STOP = 0x04;
constexpr uint8_t ALL = START | VOLUME | STOP;
}  // namespace voice_request

// Bits of `ChannelState::vibrato_flags`.
namespace vibrato_flag {
constexpr uint8_t THIS_ROW = 0x01;  // the current row carries H
constexpr uint8_t APPLIED = 0x02;   // vibrato has moved the pitch since it was last reset
}  // namespace vibrato_flag

struct ChannelState {
  uint8_t active = 0;
  uint8_t voice_requests = 0;
  uint8_t volume = 0;  // 0..64
  uint8_t instrument = 0;
  uint16_t position_frac = 0;  // 1/65,536 of a byte
  uint8_t pan_left = 0;
  uint16_t position = 0;        // bytes from the sample's first byte
  uint16_t sample_segment = 0;  // parapointer of the sample's first byte
  uint16_t sample_length = 0;
  uint16_t target_period = 0;
  uint8_t command = 0;  // 0..26, 0 = none
  uint8_t param = 0;    // last nonzero info byte
  uint8_t porta_speed = 0;
  uint8_t vibrato_param = 0;
  uint16_t period = 0;
  uint8_t vibrato_pos = 0;  // 0..63
  uint8_t arp_phase = 0;    // 0..2
  uint8_t retrig_count = 0;
  uint8_t vibrato_flags = 0;
  uint16_t loop_begin = 0;
  uint16_t loop_end = 0;  // 0: not looped
  uint32_t step = 0;      // 16.16 sample bytes per output frame
};

// A sample parapointer whose bytes lie beyond any image that fits in conventional memory: a
// channel given an instrument that does not exist plays silence through it.
constexpr uint16_t SILENT_SAMPLE_SEGMENT = 0xFFFF;

enum class LoadError : uint8_t {
  None,
  ImageTooSmall,       // shorter than the module header
  TablesOutsideImage,  // the order list and parapointer tables run past the image's end
  NoPlayableOrder,     // the order list holds only markers before its end
};
const char* load_error_text(LoadError error);
// What the last load found, for a program that wants to say why PlayerLoad set the carry.
LoadError last_load_error();

// The load of PlayerLoad: takes the header values the player keeps from the image at `segment`
// (`image_bytes` bytes from `image_data` in the machine's memory) and puts the song at its
// first order.
LoadError load_module(uint16_t segment, uint32_t image_bytes, uint8_t* image_data);

// Puts the loaded song back at its first order, at the header's speed and tempo; false when the
// order list holds no pattern.
bool rewind_song();

// Ticks per second for a tempo: floor(tempo x 50 / 125).
uint16_t tempo_ticks_per_second(uint8_t tempo);

// Order entry k; entries past the order count read as the end of the list.
uint8_t order_entry(uint16_t k);
// The parapointer of pattern `number`; 0 (an empty pattern) for a number the module lacks.
uint16_t pattern_parapointer(uint8_t number);
// The image offset of instrument i's header, or nothing for an instrument the module lacks.
bool instrument_header_offset(uint8_t instrument, uint32_t& offset);

}  // namespace show::player
