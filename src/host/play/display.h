// What korvadin-play shows on a terminal while a module plays, as lines of text that fit the
// terminal's width: the title and file, where the song is and how long it runs, and a level
// meter per channel. Drawing them is play_console's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct PlayStatus {
  std::string title;
  std::string file;
  size_t module_number = 1;  // in the list, from 1
  size_t module_count = 1;
  uint16_t order = 0;
  uint16_t order_count = 0;
  uint8_t pattern = 0;
  uint8_t row = 0;
  double elapsed_seconds = 0;
  std::optional<double> total_seconds;  // where the song repeats, when known
  bool total_at_least = false;          // the song runs longer than `total_seconds`
  unsigned tempo = 0;
  unsigned speed = 0;
  std::vector<float> levels;  // per channel played, 0..1
  std::vector<bool> muted;    // per channel played: silenced by the listener
  bool paused = false;
  bool rendering = false;  // headless: written to files as fast as the machine goes
  int gain_db = 0;
  bool help = false;                     // the keys are listed below
  std::vector<std::string> extra_lines;  // below it all: the pattern view, the song's message
};

// Three lines (then the keys when asked, and the extra lines), each at most `columns` wide (counted in characters on
// screen). With `unicode` the meters are drawn with block characters, else with ASCII.
std::vector<std::string> display_lines(const PlayStatus& status, int columns, bool unicode);

// The characters on screen of a UTF-8 line.
size_t screen_width(const std::string& text);

}  // namespace host
