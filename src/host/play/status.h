// What the display shows of the player while it plays, from the player's view (show/player/
// view.h): position, tempo and speed, and how loud each channel sounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/play/display.h"
#include "show/player/view.h"

namespace host {

// Order, pattern, row, tempo, speed and the channels' levels of `song` as the player plays it
// now; the order and row are those of the row read last.
void read_player_status(PlayStatus& status, const show::player::SongView& song);

// A name as stored in a module, in printable ASCII without the spaces around it.
std::string printable_title(const std::string& stored);

// The song's name from the module header, in printable ASCII.
std::string module_title(const std::vector<uint8_t>& image);

}  // namespace host
