#include "host/play/console.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>

namespace host {

namespace {

constexpr auto FRAME_PERIOD = std::chrono::milliseconds(50);
constexpr int DEFAULT_COLUMNS = 80;
// A meter falls by this share per frame, so that short sounds stay visible.
constexpr float METER_FALL = 0.7f;

constexpr char HIDE_CURSOR[] = "\033[?25l";
constexpr char SHOW_CURSOR[] = "\033[?25h";
constexpr char CLEAR_TO_LINE_END[] = "\033[K";
constexpr char CLEAR_TO_SCREEN_END[] = "\033[J";

int terminal_columns() {
  struct winsize size {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return DEFAULT_COLUMNS;
}

// From the end of the frame's last line back to the start of its first.
std::string to_frame_start(size_t lines) {
  return "\r" + (lines > 1 ? "\033[" + std::to_string(lines - 1) + "A" : std::string());
}

}  // namespace

PlayConsole::PlayConsole(bool keys, bool display)
    : keys_(keys ? STDIN_FILENO : -1), display_(display && isatty(STDERR_FILENO)) {
  if (!display_) return;
  setlocale(LC_CTYPE, "");
  unicode_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

PlayConsole::~PlayConsole() { finish(); }

bool PlayConsole::frame_due() const {
  return display_ && std::chrono::steady_clock::now() - last_frame_ >= FRAME_PERIOD;
}

void PlayConsole::show(const PlayStatus& status) {
  if (!display_) return;
  last_frame_ = std::chrono::steady_clock::now();
  PlayStatus shown = status;
  if (shown_levels_.size() != shown.levels.size()) shown_levels_.assign(shown.levels.size(), 0);
  for (size_t c = 0; c < shown.levels.size(); ++c)
    shown.levels[c] = shown_levels_[c] = std::max(shown.levels[c], shown_levels_[c] * METER_FALL);
  // The last column is left free: a full line would wrap on some terminals.
  int columns = terminal_columns();
  std::vector<std::string> lines = display_lines(shown, columns - 1, unicode_);
  std::string frame;
  // After a stop and `fg`, or when the terminal changed its width and rewrapped what was on it,
  // the old frame is no longer where it was: a new one starts below.
  bool moved = terminal_resumed() || columns != drawn_columns_;
  if (drawn_lines_ == 0)
    frame = HIDE_CURSOR;
  else if (moved)
    frame = "\r\n";
  else
    frame = to_frame_start(drawn_lines_) + (drawn_lines_ > lines.size() ? CLEAR_TO_SCREEN_END : "");
  cursor_hidden_ = true;
  for (size_t i = 0; i < lines.size(); ++i) frame += (i ? "\n" : "") + lines[i] + CLEAR_TO_LINE_END;
  write_all(frame);
  drawn_lines_ = lines.size();
  drawn_columns_ = columns;
}

void PlayConsole::say(const std::string& line) {
  if (drawn_lines_ > 0) {
    write_all(to_frame_start(drawn_lines_) + CLEAR_TO_SCREEN_END);
    drawn_lines_ = 0;
  }
  write_all(line + "\n");
}

void PlayConsole::finish() {
  std::string text = drawn_lines_ > 0 ? "\n" : "";
  if (cursor_hidden_) text += SHOW_CURSOR;
  write_all(text);
  drawn_lines_ = 0;
  cursor_hidden_ = false;
}

void PlayConsole::write_all(const std::string& text) const {
  // One write per frame where the terminal takes it: nothing half drawn is ever seen.
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

}  // namespace host
