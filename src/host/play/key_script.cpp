/*
 * Splits the script at semicolons, reads a time and a key name from each step and stops with a
 * message at the first bad one. Key names become the bytes a terminal would send and go through
 * decode_key, so a script and a keyboard share one mapping.
 */
#include "host/play/key_script.h"

#include <sstream>

#include "host/number_text.h"

namespace host {

namespace {

// The key a name stands for, through the terminal's own bytes for it.
PlayKey named_key(const std::string& name) {
  static const struct {
    const char* name;
    const char* bytes;
  } NAMED[] = {{"right", "\033[C"}, {"left", "\033[D"}, {"pageup", "\033[5~"}, {"pagedown", "\033[6~"}};
  std::string bytes = name.size() == 1 ? name : "";
  for (const auto& named : NAMED)
    if (name == named.name) bytes = named.bytes;
  // Answered before the decoder, as esc has no bytes in the table and would otherwise end as None.
  if (name == "esc") return PlayKey::Quit;
  if (bytes.empty()) return PlayKey::None;
  int used = 0;
  return decode_key(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()), used);
}

}  // namespace

bool parse_key_script(const std::string& text, std::vector<ScriptedKey>& keys, std::string& error) {
  keys.clear();
  std::stringstream stream(text);
  double last = 0;
  for (std::string step; std::getline(stream, step, ';');) {
    size_t colon = step.find(':');
    ScriptedKey key;
    if (colon == std::string::npos || !parse_decimal(step.substr(0, colon), key.seconds) || key.seconds < 0) {
      error = "--keys: '" + step + "' is not SECONDS:KEY";
      return false;
    }
    key.key = named_key(step.substr(colon + 1));
    if (key.key == PlayKey::None || key.key == PlayKey::TogglePause) {
      error = "--keys: unknown key '" + step.substr(colon + 1) + "'";
      return false;
    }
    // Equal times pass, so 2:n;2:q keeps both keys in written order.
    if (key.seconds < last) {
      error = "--keys: the times go back at '" + step + "'";
      return false;
    }
    last = key.seconds;
    keys.push_back(key);
  }
  if (keys.empty()) error = "--keys needs SECONDS:KEY;...";
  return !keys.empty();
}

}  // namespace host
