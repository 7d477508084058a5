// The S3M file as korvadin-play reads it before the player does: the fields of the header and
// of an instrument that the conversion and --info need (the player reads some of them too, under
// names of its own), and little-endian reads that see zero past the end of the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host::s3m_file {

constexpr size_t ORDER_COUNT = 0x20;       // word
constexpr size_t INSTRUMENT_COUNT = 0x22;  // word
constexpr size_t PATTERN_COUNT = 0x24;     // word
constexpr size_t INITIAL_SPEED = 0x31;
constexpr size_t INITIAL_TEMPO = 0x32;
constexpr size_t CHANNEL_SETTINGS = 0x40;  // 32 bytes, one a channel
constexpr size_t ORDER_LIST = 0x60;
constexpr size_t HEADER_BYTES = 0x60;  // the fixed part
constexpr uint8_t CHANNEL_DISABLED = 0x80;
constexpr size_t SIGNATURE = 0x2C;  // "SCRM"
constexpr size_t FILE_FORMAT = 0x2A;
constexpr size_t PANNING_BYTES = 32;
constexpr uint16_t FORMAT_SIGNED = 1;
constexpr uint16_t FORMAT_UNSIGNED = 2;

// Instrument header fields, from 16 x the instrument's parapointer.
namespace instrument {
constexpr size_t BYTES = 0x50;
constexpr size_t TYPE = 0x00;
constexpr size_t MEMSEG_HIGH = 0x0D;  // the sample's paragraph: bits 16-23, then the low word
constexpr size_t MEMSEG_LOW = 0x0E;
constexpr size_t LENGTH = 0x10;      // double word
constexpr size_t LOOP_BEGIN = 0x14;  // double word
constexpr size_t LOOP_END = 0x18;    // double word
constexpr size_t VOLUME = 0x1C;
constexpr size_t PACKING = 0x1E;
constexpr size_t FLAGS = 0x1F;
constexpr size_t C2SPD = 0x20;  // double word, of which the player reads the low word
constexpr uint8_t FLAG_LOOPED = 0x01;
constexpr size_t NAME = 0x30;
constexpr size_t NAME_BYTES = 28;
constexpr uint8_t TYPE_SAMPLE = 1;
constexpr uint8_t TYPE_FIRST_ADLIB = 2;
constexpr uint8_t FLAG_STEREO = 0x02;
constexpr uint8_t FLAG_16BIT = 0x04;
}  // namespace instrument

inline uint8_t get8(const std::vector<uint8_t>& bytes, size_t at) { return at < bytes.size() ? bytes[at] : 0; }
inline uint16_t get16(const std::vector<uint8_t>& bytes, size_t at) {
  return uint16_t(get8(bytes, at) | (get8(bytes, at + 1) << 8));
}
inline uint32_t get32(const std::vector<uint8_t>& bytes, size_t at) {
  return get16(bytes, at) | (uint32_t(get16(bytes, at + 2)) << 16);
}

// Where instrument i's header starts.
inline size_t instrument_header(const std::vector<uint8_t>& bytes, size_t i) {
  return size_t(get16(bytes, ORDER_LIST + get16(bytes, ORDER_COUNT) + 2 * i)) * 16;
}

}  // namespace host::s3m_file
