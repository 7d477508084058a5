// The keys of korvadin-play on a terminal: the terminal in raw mode (keys arrive one by one,
// unechoed; Ctrl-C and Ctrl-Z still act as signals) for as long as this object lives, put back
// as it was on every way out: the object's end, a crash, and a stop by Ctrl-Z (raw again after
// `fg`).
#pragma once

#include <termios.h>

namespace host {

enum class PlayKey {
  None,
  TogglePause,     // space
  NextOrder,       // right arrow
  PreviousOrder,   // left arrow
  NextModule,      // n
  PreviousModule,  // p
  Quit,            // q
  Louder,          // + (or =)
  Softer,          // -
};

class TerminalKeys {
 public:
  // Raw mode when `fd` is a terminal; otherwise no keys ever come.
  explicit TerminalKeys(int fd);
  ~TerminalKeys();
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  bool active() const { return active_; }
  // The next key typed, waiting at most `timeout_ms` (0: only what has come already).
  PlayKey next(int timeout_ms = 0);

 private:
  int fd_ = -1;
  bool active_ = false;
  unsigned char pending_[16] = {};
  int pending_count_ = 0;
};

// True once after the program came back from a stop (Ctrl-Z, then fg): what it had drawn on the
// terminal is no longer where it was.
bool terminal_resumed();

// Reads one key from the bytes typed; `used` is how many it took (0 when they are the start of
// a sequence still arriving). Unknown keys give None and are used up.
PlayKey decode_key(const unsigned char* bytes, int count, int& used);

}  // namespace host
