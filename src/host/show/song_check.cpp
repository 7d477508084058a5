#include "host/show/song_check.h"

#include <memory>

#include "machine/machine.h"
#include "show/control/start_up.h"
#include "show/player/mixer.h"
#include "show/player/player_state.h"
#include "show/player/song.h"
#include "show/program/memory_map.h"

namespace host {

namespace {

using namespace show::player;

constexpr uint32_t PARAGRAPH_BYTES = 16;

// What DOS has free once the program has shrunk its block to its own size: the rest of
// conventional memory, less the header of the free block.
constexpr uint32_t FREE_PARAGRAPHS =
    machine::MachineConfig::CONVENTIONAL_TOP - show::PSP_SEGMENT - show::PROGRAM_PARAGRAPHS - 1;

uint32_t song_paragraphs(uint32_t bytes) { return bytes / PARAGRAPH_BYTES + 1; }  // as the loader asks

// The DOS memory the player's start takes after the song: the mixing buffers, unless the card
// mixes by itself. The speaker and the FM chip always sum in 16 bits.
uint32_t player_paragraphs(uint8_t device_byte) {
  uint8_t code = device_byte & DEVICE_CODE_MASK;
  if (code == DEVICE_GUS) return 0;
  bool wide = (device_byte & DEVICE_WIDE_MIX_BIT) || code == DEVICE_SPEAKER || code >= DEVICE_OPL;
  return mix_buffer_paragraphs(wide);
}

// Largest file whose block leaves `paragraphs` behind it (with the header of the block after).
uint32_t largest_file_leaving(uint32_t paragraphs) {
  uint32_t header = paragraphs != 0 ? 1 : 0;
  return (FREE_PARAGRAPHS - header - paragraphs - 1) * PARAGRAPH_BYTES + PARAGRAPH_BYTES - 1;
}

std::string with_commas(uint32_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string bytes_text(uint32_t n) { return with_commas(n) + " bytes"; }

// The player's own load, on a copy as the loader leaves it in memory (the spare paragraph is zero).
LoadError load_error(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> image(bytes);
  image.resize(size_t(song_paragraphs(uint32_t(bytes.size()))) * PARAGRAPH_BYTES);
  auto record = std::make_unique<PlayerState>();
  PlayerStateSwitch checking(*record);
  return load_module(0, uint32_t(image.size()), image.data());
}

}  // namespace

uint32_t largest_song_bytes(uint8_t device_byte) { return largest_file_leaving(player_paragraphs(device_byte)); }

std::optional<std::string> why_song_cannot_play(const std::vector<uint8_t>& bytes, uint8_t device_byte) {
  uint32_t largest = largest_song_bytes(device_byte);
  std::string limit = "; the show plays songs of up to " + bytes_text(largest);
  if (bytes.empty()) return "it is empty";
  if (bytes.size() > largest_file_leaving(0))
    return "it is " + bytes_text(uint32_t(bytes.size())) + ", more than the show's memory holds" + limit;
  uint32_t size = uint32_t(bytes.size());
  if (size % show::LOAD_READ_BYTES < show::SHORTEST_LAST_READ)
    return "the show's loader reads it in pieces of " + with_commas(show::LOAD_READ_BYTES) +
           " bytes and refuses a last piece shorter than " + std::to_string(show::SHORTEST_LAST_READ) + " bytes: at " +
           bytes_text(size) + " it needs " + std::to_string(show::SHORTEST_LAST_READ - size % show::LOAD_READ_BYTES) +
           " bytes more at its end";
  LoadError error = load_error(bytes);
  if (error != LoadError::None) return std::string("it is not a module: ") + load_error_text(error);
  if (size > largest)
    return "it is " + bytes_text(size) + ", too big to leave the player the memory it mixes in" + limit;
  return std::nullopt;
}

}  // namespace host
