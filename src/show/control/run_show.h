// The program's entry: start-up, the fixed timeline of scenes, and shutdown.
#pragma once

#include <cstdint>

namespace show {

constexpr const char* MODULE_FILE_NAME = "korvadin.000";
// 34 spaces, the makers' name, then line feed and carriage return.
constexpr const char* END_MESSAGE = "                                  - Orvik - \n\r";

// Never returns: the process ends through DOS.
[[noreturn]] void run_show();

// Loads a whole file into a new DOS memory block and returns its segment; on failure prints
// "File not found:  " and the name in text mode and ends the process.
uint16_t load_whole_file(const char* name);
// The size of the last file load_whole_file loaded, in paragraphs (what it allocated).
uint16_t loaded_file_paragraphs();

}  // namespace show
