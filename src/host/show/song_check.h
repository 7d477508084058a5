// Whether the show can play a song file as its korvadin.000, judged by the rules the program
// applies when it loads one: the loader's reads, the memory DOS has left once the program has
// taken its own, the player's header checks, and the mixing buffers the player's start takes
// after the song.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "show/player/api.h"

namespace host {

// The player's device byte for a Sound Blaster as the setup menus give it: 16-bit mixing sums,
// which take the most memory of the menus' cards.
constexpr uint8_t MENUS_SOUND_BLASTER = show::player::DEVICE_SB | show::player::DEVICE_WIDE_MIX_BIT;

// Nothing when the show plays `bytes` as its song with the card of `device_byte` (the player's
// device byte, as korvadin.cfg holds it); otherwise one plain sentence that says why, with the
// sizes that matter.
std::optional<std::string> why_song_cannot_play(const std::vector<uint8_t>& bytes,
                                                uint8_t device_byte = MENUS_SOUND_BLASTER);

// The largest song file that leaves that card's player the memory it needs.
uint32_t largest_song_bytes(uint8_t device_byte = MENUS_SOUND_BLASTER);

}  // namespace host
