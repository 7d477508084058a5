/*
 * Turns a script of SECONDS:ACTION:KEY entries, separated by semicolons, into timed presses and
 * releases, and turns a key into the bytes a PC keyboard sends for it. The parser cuts each entry
 * at its first two colons, checks the time, looks the key up by name and then appends the actions.
 * The first bad entry ends the parse with a message and no actions at all. The actions keep the
 * order of the script and are not sorted by time.
 */
#include "host/key_script.h"

#include <cstdlib>
#include <sstream>

namespace host {

namespace {

constexpr double TAP_SECONDS = 0.05;
// The place in the string plus 0x10 is the scan code: 'a' is at index 14, so 0x1E. The zeros fill
// codes that are not letters here.
constexpr char LETTERS_BY_SCAN_CODE[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
constexpr uint8_t FIRST_LETTER_CODE = 0x10;

// The number must take up the whole text, so "1.5s" fails at the 's'. NaN fails the comparisons
// and infinity the upper bound.
bool parse_seconds(const std::string& text, double& seconds) {
  if (text.empty()) return false;
  char* end = nullptr;
  seconds = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && seconds >= 0 && seconds < 1e7;
}

}  // namespace

std::optional<KeyCode> key_by_name(const std::string& name) {
  if (name == "esc") return KeyCode{false, 0x01};
  if (name == "enter") return KeyCode{false, 0x1C};
  if (name == "up") return KeyCode{true, 0x48};
  if (name == "down") return KeyCode{true, 0x50};
  if (name == "rshift") return KeyCode{false, 0x36};
  if (name == "lshift") return KeyCode{false, 0x2A};
  if (name == "ctrl") return KeyCode{false, 0x1D};
  if (name == "space") return KeyCode{false, 0x39};
  if (name.size() != 1) return std::nullopt;
  char c = name[0];
  if (c >= '1' && c <= '9') return KeyCode{false, uint8_t(0x02 + (c - '1'))};
  if (c == '0') return KeyCode{false, 0x0B};
  if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  // sizeof is used because the string has zeros inside it, where strlen would stop.
  for (size_t i = 0; i < sizeof(LETTERS_BY_SCAN_CODE) - 1; ++i)
    if (LETTERS_BY_SCAN_CODE[i] == c && c != '\0') return KeyCode{false, uint8_t(FIRST_LETTER_CODE + i)};
  return std::nullopt;
}

std::vector<uint8_t> scan_bytes(KeyCode key, bool press) {
  std::vector<uint8_t> bytes;
  if (key.extended) bytes.push_back(0xE0);
  // A release is the make code with its top bit set: releasing "up" gives E0 C8.
  bytes.push_back(press ? key.make : uint8_t(key.make | 0x80));
  return bytes;
}

std::optional<std::vector<KeyAction>> parse_key_script(const std::string& script, std::string& error) {
  std::vector<KeyAction> actions;
  std::stringstream entries(script);
  std::string entry;
  while (std::getline(entries, entry, ';')) {
    if (entry.empty()) continue;
    size_t first = entry.find(':'), second = entry.find(':', first == std::string::npos ? 0 : first + 1);
    if (first == std::string::npos || second == std::string::npos) {
      error = "key entry '" + entry + "' is not SECONDS:ACTION:KEY";
      return std::nullopt;
    }
    double seconds;
    if (!parse_seconds(entry.substr(0, first), seconds)) {
      error = "key entry '" + entry + "' has a bad time";
      return std::nullopt;
    }
    std::string action = entry.substr(first + 1, second - first - 1);
    auto key = key_by_name(entry.substr(second + 1));
    if (!key) {
      error = "key entry '" + entry + "' names an unknown key";
      return std::nullopt;
    }
    if (action == "down" || action == "tap") actions.push_back({seconds, true, *key});
    if (action == "up") actions.push_back({seconds, false, *key});
    // A tap is two actions: "2:tap:esc" presses at 2 and releases at 2.05 seconds.
    if (action == "tap") actions.push_back({seconds + TAP_SECONDS, false, *key});
    if (action != "down" && action != "up" && action != "tap") {
      error = "key entry '" + entry + "' has an unknown action (down, up or tap)";
      return std::nullopt;
    }
  }
  return actions;
}

}  // namespace host
