// The program's start-up, everything before the first scene: the module, the sound settings,
// the player, the first frame stream, the music and the 70 Hz timer service.
#pragma once

#include <cstdint>

namespace show {

constexpr const char* MODULE_FILE_NAME = "korvadin.000";

// Returns with the music playing and tick_count at 0, or ends the process on an error.
void start_show();

// Loads a whole file into a new DOS memory block and returns its segment; on failure prints
// "File not found:  " and the name in text mode and ends the process.
uint16_t load_whole_file(const char* name);
// The size of the last file load_whole_file loaded, in paragraphs (what it allocated).
uint16_t loaded_file_paragraphs();

}  // namespace show
