// Where the fields of an S3M file lie: the module image the player loads is the file as it is,
// so these offsets are part of what the player's interface takes, and front ends that read a
// file before the player does use the same table.
#pragma once

#include <cstdint>

namespace show::player {

// Module header fields, as offsets from the image's start.
namespace module_header {
constexpr uint32_t ORDER_COUNT = 0x20;       // word
constexpr uint32_t INSTRUMENT_COUNT = 0x22;  // low byte used
constexpr uint32_t PATTERN_COUNT = 0x24;     // word
constexpr uint32_t INITIAL_SPEED = 0x31;
constexpr uint32_t INITIAL_TEMPO = 0x32;
constexpr uint32_t CHANNEL_SETTINGS = 0x40;  // 32 bytes
constexpr uint32_t ORDER_LIST = 0x60;
constexpr uint32_t BYTES = 0x60;  // the fixed part
constexpr uint8_t CHANNEL_DISABLED = 0x80;
constexpr uint8_t CHANNEL_RIGHT_FIRST = 8;  // settings below this (without bit 7) play on the left
}  // namespace module_header

// Instrument header fields, as offsets from 16 x the instrument's parapointer.
namespace instrument_header {
constexpr uint32_t SAMPLE_PARAPOINTER = 0x0E;
constexpr uint32_t LENGTH = 0x10;
constexpr uint32_t LOOP_BEGIN = 0x14;
constexpr uint32_t LOOP_END = 0x18;
constexpr uint32_t DEFAULT_VOLUME = 0x1C;
constexpr uint32_t FLAGS = 0x1F;
constexpr uint32_t C2SPD = 0x20;
constexpr uint8_t FLAG_LOOPED = 0x01;
}  // namespace instrument_header

}  // namespace show::player
