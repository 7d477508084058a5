/*
 * Turns a script of timed key actions into a list of presses and releases, and a key into the
 * bytes a set 1 keyboard sends for it. parse_key_script() splits the text at semicolons and each
 * entry at its first two colons, then looks the key up by name. The first bad entry ends the parse
 * with one line in error and no list, so the entries before it are dropped too.
 */
#include "host/session/key_script.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "host/number_text.h"
#include "machine/scan_codes.h"

namespace host {

namespace {

constexpr double TAP_SECONDS = 0.05;

// An entry as an error message quotes it: on one line, control characters written as \xNN.
std::string quoted(const std::string& entry) {
  std::string text = "'";
  // Read as unsigned, so bytes from 80h up are not taken for control characters and pass
  // unchanged.
  for (unsigned char c : entry) {
    if (c < 0x20 || c == 0x7F) {
      // Backslash, x, two digits and the closing zero: five bytes.
      char escape[5];
      snprintf(escape, sizeof escape, "\\x%02X", c);
      text += escape;
    } else {
      text += char(c);
    }
  }
  return text + "'";
}

}  // namespace

std::optional<KeyCode> key_by_name(const std::string& name) {
  namespace sc = machine::scan_code;
  if (name == "esc") return KeyCode{false, sc::ESCAPE};
  if (name == "enter") return KeyCode{false, sc::ENTER};
  if (name == "up") return KeyCode{true, sc::UP};
  if (name == "down") return KeyCode{true, sc::DOWN};
  if (name == "rshift") return KeyCode{false, sc::RIGHT_SHIFT};
  if (name == "lshift") return KeyCode{false, sc::LEFT_SHIFT};
  if (name == "ctrl") return KeyCode{false, sc::CTRL};
  if (name == "space") return KeyCode{false, sc::SPACE};
  if (name.size() != 1) return std::nullopt;
  char c = name[0];
  if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  // The index of the match is the make code. Characters other than letters and digits never enter
  // the search.
  for (size_t code = 0; letter_or_digit && code < sizeof(sc::ASCII); ++code)
    if (sc::ASCII[code] == c) return KeyCode{false, uint8_t(code)};
  return std::nullopt;
}

std::vector<uint8_t> scan_bytes(KeyCode key, bool press) {
  std::vector<uint8_t> bytes;
  if (key.extended) bytes.push_back(machine::scan_code::EXTENDED_PREFIX);
  // A release is the make code with the break bit set: Enter sends 1Ch, then 9Ch.
  bytes.push_back(press ? key.make : uint8_t(key.make | machine::scan_code::BREAK_BIT));
  return bytes;
}

std::optional<std::vector<KeyAction>> parse_key_script(const std::string& script, std::string& error) {
  std::vector<KeyAction> actions;
  std::stringstream entries(script);
  std::string entry;
  while (std::getline(entries, entry, ';')) {
    if (entry.empty()) continue;
    // In "1.5:tap:enter" the colons are at 3 and 7, which gives a press at 1.5 s and a release at
    // 1.55 s.
    size_t first = entry.find(':'), second = entry.find(':', first == std::string::npos ? 0 : first + 1);
    if (first == std::string::npos || second == std::string::npos) {
      error = "key entry " + quoted(entry) + " is not SECONDS:ACTION:KEY";
      return std::nullopt;
    }
    double seconds;
    if (!parse_seconds_up_to_most(entry.substr(0, first), seconds)) {
      error = "key entry " + quoted(entry) + " has a bad time (at most 1000000 seconds)";
      return std::nullopt;
    }
    std::string action = entry.substr(first + 1, second - first - 1);
    auto key = key_by_name(entry.substr(second + 1));
    if (!key) {
      error = "key entry " + quoted(entry) + " names an unknown key";
      return std::nullopt;
    }
    if (action == "down" || action == "tap") actions.push_back({seconds, true, *key});
    if (action == "up") actions.push_back({seconds, false, *key});
    if (action == "tap") actions.push_back({seconds + TAP_SECONDS, false, *key});
    if (action != "down" && action != "up" && action != "tap") {
      error = "key entry " + quoted(entry) + " has an unknown action (down, up or tap)";
      return std::nullopt;
    }
  }
  // In script order, which need not be time order.
  return actions;
}

}  // namespace host
