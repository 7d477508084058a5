/*
 * Lays out one PlayStatus as lines of text for a given width. display_lines() puts the title,
 * position and meter lines first, then the keys and the extra lines. Long text is cut at the
 * right, the position line drops its less important pieces, and the meters shrink. Nothing is kept
 * between calls.
 */
#include "host/play/display.h"

#include <algorithm>
#include <cmath>

#include "host/play/song_length.h"

namespace host {

namespace {

constexpr int MOST_CELLS_PER_METER = 8;

// UTF-8 continuation bytes have the top bits 10; every other byte begins a character. The title's
// "·" is two bytes and counts once.
bool starts_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// The text cut to `columns` characters on screen.
std::string fit(const std::string& text, size_t columns) {
  size_t characters = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    // Cuts just before the first byte of the character that no longer fits, so no multi-byte
    // character is split.
    if (starts_character(text[at]) && characters++ == columns) return text.substr(0, at);
  }
  return text;
}

// An empty text stands for a piece that does not apply now; it takes no room and no separator.
struct Piece {
  std::string text;
  int rank;  // 0 first: what a narrow line keeps
};

// The pieces in their order, joined by two spaces; where the line is too narrow for all, the
// least important are left out.
std::string join_fitting(const std::vector<Piece>& pieces, size_t columns) {
  std::vector<bool> kept(pieces.size(), false);
  size_t width = 0;
  // Ranks above 9 would never be placed, so a new piece must stay within this range.
  for (int rank = 0; rank <= 9; ++rank) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (pieces[i].rank != rank || pieces[i].text.empty()) continue;
      size_t wanted = width + (width ? 2 : 0) + screen_width(pieces[i].text);
      // A piece too wide is skipped, but later ones are still tried. With 12 columns and widths 5,
      // 8 and 4 by rank, the first takes 5, the second would need 15, and the third brings the
      // line to 11.
      if (wanted > columns) continue;
      kept[i] = true;
      width = wanted;
    }
  }
  std::string line;
  for (size_t i = 0; i < pieces.size(); ++i)
    if (kept[i]) line += (line.empty() ? "" : "  ") + pieces[i].text;
  return line;
}

std::string title_line(const PlayStatus& status, size_t columns, bool unicode) {
  std::string line = status.title.empty() ? status.file : status.title + (unicode ? "  ·  " : "  -  ") + status.file;
  if (status.module_count > 1)
    line = "[" + std::to_string(status.module_number) + "/" + std::to_string(status.module_count) + "]  " + line;
  // The cut comes last, so a narrow screen loses the file name before the title and module number.
  return fit(line, columns);
}

std::string position_line(const PlayStatus& status, size_t columns) {
  std::string time = clock_text(status.elapsed_seconds);
  if (status.total_seconds)
    time += " / " + std::string(status.total_at_least ? "more than " : "") + clock_text(*status.total_seconds);
  // A pause hides "rendering"; with neither, the text is empty and join_fitting() drops it.
  std::string state = status.paused ? "PAUSED" : status.rendering ? "rendering" : "";
  std::string gain;
  // Only the plus is added here, as to_string() writes the minus itself.
  if (status.gain_db != 0)
    gain = "gain " + std::string(status.gain_db > 0 ? "+" : "") + std::to_string(status.gain_db) + " dB";
  std::string muted;
  // Channels are numbered from 1 on screen: indices 0 and 3 give "muted 1,4".
  for (size_t c = 0; c < status.muted.size(); ++c)
    if (status.muted[c]) muted += (muted.empty() ? "muted " : ",") + std::to_string(c + 1);
  // The list order is the order on screen; the number is the rank. The time is placed first, while
  // tempo and speed are the first to go.
  return join_fitting({{"order " + std::to_string(status.order) + "/" + std::to_string(status.order_count), 2},
                       {"pattern " + std::to_string(status.pattern), 4},
                       {"row " + std::to_string(status.row), 3},
                       {time, 0},
                       {state, 1},
                       {"tempo " + std::to_string(status.tempo), 6},
                       {"speed " + std::to_string(status.speed), 6},
                       {gain, 5},
                       {muted, 3}},
                      columns);
}

// One channel's meter of `cells` characters.
std::string meter(float level, int cells, bool unicode) {
  static const char* const EIGHTHS_ACROSS[] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
  static const char* const EIGHTHS_UP[] = {" ", "▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
  static const char ASCII_UP[] = " .:-=+*#@";
  // Keeps the table indices below in range: a level of 1 gives 8, the last entry of both one-cell
  // tables.
  level = std::clamp(level, 0.0f, 1.0f);
  if (cells == 1) {
    int eighths = int(std::lround(level * 8));
    return unicode ? EIGHTHS_UP[eighths] : std::string(1, ASCII_UP[eighths]);
  }
  // Level 0.3 over 8 cells is 19 eighths: two full blocks, one of three eighths, five light ones.
  // ASCII drops the remainder and shows two "#" and six ".".
  int eighths = int(std::lround(level * float(cells * 8)));
  std::string text;
  int full = eighths / 8;
  for (int i = 0; i < full; ++i) text += unicode ? "█" : "#";
  int used = full;
  if (full < cells && eighths % 8 && unicode) {
    text += EIGHTHS_ACROSS[eighths % 8];
    ++used;
  }
  for (int i = used; i < cells; ++i) text += unicode ? "░" : ".";
  return text;
}

std::string meter_line(const PlayStatus& status, size_t columns, bool unicode) {
  size_t channels = status.levels.size();
  if (channels == 0 || columns == 0) return "";
  // Each meter with a space after it, as wide as the line allows; one character each, side by
  // side, when there are many channels.
  int cells = std::min<int>(MOST_CELLS_PER_METER, int((columns + 1) / channels) - 1);
  // The added 1 allows for the first meter having no space before it. At 79 columns, 16 channels
  // get 4 cells each and fill the line exactly (64 + 15); 48 channels come to 0, so they get one
  // cell each without gaps.
  bool gaps = cells >= 1;
  cells = std::max(cells, 1);
  std::string line;
  size_t width = 0;
  for (size_t c = 0; c < channels; ++c) {
    size_t needed = size_t(cells) + (gaps && c > 0 ? 1 : 0);
    // Channels that do not fit even so are left off the right end.
    if (width + needed > columns) break;
    if (gaps && c > 0) line += ' ';
    bool muted = c < status.muted.size() && status.muted[c];
    // As wide as a live meter, so the other channels keep their places: "m---" for 4 cells.
    line += muted ? "m" + std::string(size_t(cells - 1), '-') : meter(status.levels[c], cells, unicode);
    width += needed;
  }
  return line;
}

}  // namespace

size_t screen_width(const std::string& text) {
  return size_t(std::count_if(text.begin(), text.end(), starts_character));
}

std::vector<std::string> display_lines(const PlayStatus& status, int columns, bool unicode) {
  // Raised to 1 before the conversion, as a negative width would become a huge size_t.
  size_t width = size_t(std::max(columns, 1));
  std::vector<std::string> lines = {title_line(status, width, unicode), position_line(status, width),
                                    meter_line(status, width, unicode)};
  if (status.help) {
    static const char* const KEYS[] = {
        "space pause    left/right previous/next order    , . (page up/down) 10 s back/forward",
        "1-9 0 mute/unmute channel 1-10    + - louder/softer    v pattern view    m message",
        "n p next/previous module    h ? these keys    q Esc quit",
    };
    for (const char* keys : KEYS) lines.push_back(fit(keys, width));
  }
  for (const std::string& line : status.extra_lines) lines.push_back(fit(line, width));
  // The height is not limited here; PlayConsole::show() drops lines from the end when the screen
  // is too short.
  return lines;
}

}  // namespace host
