// Numbers as the command lines write them: the whole text is the number, nothing before or after
// it; each caller checks its own range.
#pragma once

#include <string>

namespace host {

// A decimal figure (digits, at most one point) from 0 up to (not including) ten million.
bool parse_decimal(const std::string& text, double& value);
// Times on the command lines, in seconds of the virtual clock, which counts picoseconds in 63
// bits (106 days): at most a million, which leaves it room.
constexpr double MOST_SECONDS = 1e6;
inline bool parse_seconds_up_to_most(const std::string& text, double& value) {
  return parse_decimal(text, value) && value <= MOST_SECONDS;
}

// A whole number in `base`, at most `max`, with no sign.
bool parse_unsigned(const std::string& text, int base, unsigned long max, unsigned long& value);

// Where an ISA sound card can sit: a port 200h..2F0h in steps of 10h (elsewhere it would answer
// for the system's own devices) and a line 2..15.
inline bool is_card_port(unsigned long port) { return port >= 0x200 && port <= 0x2F0 && port % 0x10 == 0; }
inline bool is_card_line(unsigned long line) { return line >= 2 && line <= 15; }

}  // namespace host
