// Keys for the virtual keyboard: names to scan codes (set 1), and the scripted keyboard of
// --keys ("SECONDS:ACTION:KEY;...").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct KeyCode {
  bool extended = false;  // sent with the E0h prefix
  uint8_t make = 0;
};

struct KeyAction {
  double seconds = 0;
  bool press = true;
  KeyCode key;
};

// The keys a script may name: esc enter up down rshift lshift ctrl space, a letter or a digit.
std::optional<KeyCode> key_by_name(const std::string& name);
// The bytes the keyboard sends for a press or a release.
std::vector<uint8_t> scan_bytes(KeyCode key, bool press);
// Parses a script; a tap becomes a press and a release 50 ms later. On error returns nothing and
// says why in `error`.
std::optional<std::vector<KeyAction>> parse_key_script(const std::string& script, std::string& error);

}  // namespace host
