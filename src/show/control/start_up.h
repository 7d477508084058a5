// The program's start-up, everything before the first scene: the module, the sound settings,
// the player, the first frame stream, the music and the 70 Hz timer service.
#pragma once

#include <cstdint>

namespace show {

constexpr const char* MODULE_FILE_NAME = "korvadin.000";

// Returns with the music playing and tick_count at 0, or ends the process on an error.
void start_show();

// Loads a whole file into a new DOS memory block and returns its segment; on failure prints
// "File not found:  " and the name in text mode and ends the process. The block holds the file
// and one paragraph more. The file is read in pieces of LOAD_READ_BYTES, and a last read that
// brings fewer than SHORTEST_LAST_READ bytes counts as a failure too.
uint16_t load_whole_file(const char* name);
constexpr uint16_t LOAD_READ_BYTES = 32768;
constexpr uint16_t SHORTEST_LAST_READ = 0x44;  // 68 bytes
// The size of the last file load_whole_file loaded, in paragraphs (what it allocated).
uint16_t loaded_file_paragraphs();

}  // namespace show
