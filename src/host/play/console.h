// korvadin-play's terminal: the keys typed (when stdin is a terminal) and the display on stderr
// (when it is a terminal and not --quiet), redrawn in place about 20 times a second without
// flicker; lines said meanwhile (a module that failed) appear above it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "host/play/display.h"
#include "host/play/terminal_keys.h"

namespace host {

class PlayConsole {
 public:
  PlayConsole(bool keys, bool display);
  ~PlayConsole();
  PlayConsole(const PlayConsole&) = delete;
  PlayConsole& operator=(const PlayConsole&) = delete;

  bool takes_keys() const { return keys_.active(); }
  bool displays() const { return display_; }
  PlayKey key(int timeout_ms = 0) { return keys_.next(timeout_ms); }

  // Whether a new frame is due (a twentieth of a second since the last).
  bool frame_due() const;
  // The terminal's size in characters (80 by 24 when it does not say).
  int columns() const;
  int rows() const;
  void show(const PlayStatus& status);
  // A line of its own on stderr, above the display.
  void say(const std::string& line);
  // Leaves the last frame where it is and goes below it.
  void finish();

 private:
  void write_all(const std::string& text) const;

  TerminalKeys keys_;
  bool display_ = false;
  bool unicode_ = false;
  bool cursor_hidden_ = false;
  size_t drawn_lines_ = 0;
  int drawn_columns_ = 0;  // of the frame on the screen, the cursor at the end of its last line
  int drawn_rows_ = 0;
  std::chrono::steady_clock::time_point last_frame_{};
  std::vector<float> shown_levels_;
};

}  // namespace host
