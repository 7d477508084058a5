// Builds S3M module files from plain data: the song generator composes with it and the tests make
// small fixture modules with it. Only what the show's player reads is modelled: 8-bit mono
// samples, 64-row patterns of up to 32 channels, an order list with FEh markers and an FFh end.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace s3m {

constexpr int MAX_CHANNELS = 32;
constexpr int ROWS_PER_PATTERN = 64;
constexpr int MAX_SAMPLES = 99;

// Note byte values besides (octave << 4) | semitone.
constexpr uint8_t NO_NOTE = 0xFF;
constexpr uint8_t NOTE_OFF = 0xFE;
constexpr uint8_t NO_VOLUME = 0xFF;

// Order list entries besides pattern numbers.
constexpr uint8_t ORDER_MARKER = 0xFE;
constexpr uint8_t ORDER_END = 0xFF;

// Channel setting values: 0..7 play on the left, 8..15 on the right.
constexpr uint8_t CHANNEL_LEFT = 0x00;
constexpr uint8_t CHANNEL_RIGHT = 0x08;
constexpr uint8_t CHANNEL_OFF = 0xFF;

// Sample format codes of the header: 1 = signed samples, 2 = unsigned samples.
constexpr uint16_t FORMAT_SIGNED = 1;
constexpr uint16_t FORMAT_UNSIGNED = 2;

constexpr uint8_t STEREO_BIT = 0x80;

// The number of an effect letter in a cell's command byte ('A' is 1).
constexpr uint8_t command(char letter) { return static_cast<uint8_t>(letter - 'A' + 1); }
// The note byte for an octave and a semitone 0..11.
constexpr uint8_t note(int octave, int semitone) { return static_cast<uint8_t>((octave << 4) | semitone); }

struct Sample {
  std::string name;           // up to 28 characters are stored
  std::vector<uint8_t> data;  // unsigned 8-bit, 80h is the zero line
  bool loop = false;
  uint32_t loop_start = 0;
  uint32_t loop_end = 0;
  uint8_t volume = 64;    // default volume, 0..64
  uint32_t c2spd = 8363;  // playback rate of middle C in Hz
};

struct Cell {
  uint8_t note = NO_NOTE;      // NO_NOTE, NOTE_OFF or (octave << 4) | semitone
  uint8_t instrument = 0;      // 1..99, 0 = none
  uint8_t volume = NO_VOLUME;  // 0..64 or NO_VOLUME
  uint8_t command = 0;         // 0 = none, 1 = 'A' .. 26 = 'Z'
  uint8_t info = 0;

  bool empty() const { return note == NO_NOTE && instrument == 0 && volume == NO_VOLUME && command == 0; }
};

struct Pattern {
  std::array<std::array<Cell, MAX_CHANNELS>, ROWS_PER_PATTERN> rows{};
};

struct Module {
  std::string title;  // up to 27 characters are stored
  uint8_t initial_speed = 6;
  uint8_t initial_tempo = 125;
  uint8_t global_volume = 64;
  uint8_t master_volume = 0xB0;  // STEREO_BIT plus the mixing amplification
  std::array<uint8_t, MAX_CHANNELS> channel_settings = default_channel_settings();
  std::vector<uint8_t> orders;  // pattern numbers, ORDER_MARKER, ORDER_END
  std::vector<Sample> samples;
  std::vector<Pattern> patterns;
  uint16_t file_format = FORMAT_UNSIGNED;

  // Channels 0..7 alternate left and right, the rest are off.
  static std::array<uint8_t, MAX_CHANNELS> default_channel_settings();
};

// Thrown by write() for a module that cannot be stored in the format.
struct WriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The complete file image of a module. Every part starts on a 16-byte boundary, as parapointers
// require. The order list is written as given; it gains one FFh when its length is odd, because
// trackers expect an even order count.
std::vector<uint8_t> write(const Module& module);

// The packed form of one pattern, length word included.
std::vector<uint8_t> pack_pattern(const Pattern& pattern);

}  // namespace s3m
