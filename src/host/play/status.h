// What the display shows of the player while it plays, read from the player's own records
// through its headers: position, tempo and speed, and how loud each channel sounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/play/display.h"

namespace host {

// Order, pattern, row, tempo, speed and the channels' levels of the song the player is playing;
// `order` and `row` are those of the row read last. On the UltraSound (`card_voices`) the card
// keeps the sample positions, so a channel's level follows its volume and its sample's start.
void read_player_status(PlayStatus& status, uint16_t order, uint8_t row, bool card_voices);

// The song's name from the module header, in printable ASCII.
std::string module_title(const std::vector<uint8_t>& image);

}  // namespace host
