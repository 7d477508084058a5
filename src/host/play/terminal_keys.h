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
  Quit,            // q, or Escape on its own
  Louder,          // + (or =)
  Softer,          // -
  SeekBack,        // , or page up: 10 s back in the song
  SeekForward,     // . or page down
  Help,            // h or ?: the keys, shown or hidden
  PatternView,     // v: the pattern's rows, shown or hidden
  Message,         // m: the song's message, shown or hidden
  Mute1,           // the digits 1 to 9 and 0: channels 1 to 10, muted or heard again
  Mute10 = Mute1 + 9,
};

// The channel (from 0) a mute key stands for, or -1.
inline int muted_channel_of(PlayKey key) {
  return key >= PlayKey::Mute1 && key <= PlayKey::Mute10 ? int(key) - int(PlayKey::Mute1) : -1;
}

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
// a sequence still arriving, or Escape that may be one). Unknown keys give None and are used up.
PlayKey decode_key(const unsigned char* bytes, int count, int& used);

}  // namespace host
