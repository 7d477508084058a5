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
constexpr char CLEAR_SCREEN[] = "\033[H\033[2J";
constexpr int DEFAULT_ROWS = 24;

struct TerminalSize {
  int columns = DEFAULT_COLUMNS;
  int rows = DEFAULT_ROWS;
};

TerminalSize terminal_size() {
  struct winsize size {};
  TerminalSize terminal;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) {
    if (size.ws_col > 0) terminal.columns = size.ws_col;
    if (size.ws_row > 0) terminal.rows = size.ws_row;
  }
  return terminal;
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

int PlayConsole::columns() const { return terminal_size().columns; }
int PlayConsole::rows() const { return terminal_size().rows; }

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
  // The last column is left free: a full line would wrap on some terminals. The frame keeps
  // within the screen's height, or moving back to its start would stop at the top.
  TerminalSize terminal = terminal_size();
  int columns = terminal.columns;
  std::vector<std::string> lines = display_lines(shown, columns - 1, unicode_);
  lines.resize(std::min(lines.size(), size_t(std::max(terminal.rows - 1, 1))));
  std::string frame;
  // When the terminal changed its size it may have rewrapped the old frame anywhere: the screen
  // is cleared and the frame drawn at its top. After a stop and `fg` the old frame is no longer
  // where it was: a new one starts below.
  bool resized = drawn_lines_ > 0 && (columns != drawn_columns_ || terminal.rows != drawn_rows_);
  if (drawn_lines_ == 0)
    frame = HIDE_CURSOR;
  else if (resized)
    frame = CLEAR_SCREEN;
  else if (terminal_resumed())
    frame = "\r\n";
  else
    frame = to_frame_start(drawn_lines_) + (drawn_lines_ > lines.size() ? CLEAR_TO_SCREEN_END : "");
  cursor_hidden_ = true;
  for (size_t i = 0; i < lines.size(); ++i) frame += (i ? "\n" : "") + lines[i] + CLEAR_TO_LINE_END;
  write_all(frame);
  drawn_lines_ = lines.size();
  drawn_columns_ = columns;
  drawn_rows_ = terminal.rows;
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
