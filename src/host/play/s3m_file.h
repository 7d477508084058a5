// The S3M file as korvadin-play reads it before the player does: the fields of the header and
// of an instrument that the conversion and --info need (those the player reads too come from the
// player's own table, which its interface publishes), and little-endian reads that see zero past
// the end of the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "show/player/api.h"

namespace host::s3m_file {

using show::player::module_header::CHANNEL_DISABLED;
using show::player::module_header::CHANNEL_SETTINGS;
using show::player::module_header::INITIAL_SPEED;
using show::player::module_header::INITIAL_TEMPO;
using show::player::module_header::INSTRUMENT_COUNT;
using show::player::module_header::ORDER_COUNT;
using show::player::module_header::ORDER_LIST;
using show::player::module_header::PATTERN_COUNT;
constexpr size_t HEADER_BYTES = show::player::module_header::BYTES;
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
constexpr size_t MEMSEG_LOW = show::player::instrument_header::SAMPLE_PARAPOINTER;
using show::player::instrument_header::C2SPD;  // double word, of which the player reads the low word
using show::player::instrument_header::FLAG_LOOPED;
using show::player::instrument_header::FLAGS;
using show::player::instrument_header::LENGTH;      // double word
using show::player::instrument_header::LOOP_BEGIN;  // double word
using show::player::instrument_header::LOOP_END;    // double word
constexpr size_t VOLUME = show::player::instrument_header::DEFAULT_VOLUME;
constexpr size_t PACKING = 0x1E;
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
