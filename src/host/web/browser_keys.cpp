/*
 * Turns a browser key event's code string into a scan code, trying a table of exact names first,
 * then the one-character letter and digit codes, then F1 to F10. The first match wins, and a
 * string that fits none of them gives an empty result.
 */
#include "host/web/browser_keys.h"

#include <array>

#include "machine/scan_codes.h"

namespace host {

namespace {

namespace sc = machine::scan_code;

struct NamedKey {
  const char* code;
  KeyCode key;
};

constexpr std::array NAMED_KEYS = {
    NamedKey{"Escape", {false, sc::ESCAPE}},        NamedKey{"Enter", {false, sc::ENTER}},
    NamedKey{"NumpadEnter", {true, sc::ENTER}},     NamedKey{"Space", {false, sc::SPACE}},
    NamedKey{"Backspace", {false, sc::BACKSPACE}},  NamedKey{"Tab", {false, sc::TAB}},
    NamedKey{"Minus", {false, sc::MINUS}},          NamedKey{"Equal", {false, sc::EQUALS}},
    NamedKey{"ShiftLeft", {false, sc::LEFT_SHIFT}}, NamedKey{"ShiftRight", {false, sc::RIGHT_SHIFT}},
    NamedKey{"ControlLeft", {false, sc::CTRL}},     NamedKey{"ControlRight", {true, sc::CTRL}},
    NamedKey{"AltLeft", {false, sc::ALT}},          NamedKey{"ArrowUp", {true, sc::UP}},
    NamedKey{"ArrowDown", {true, sc::DOWN}},        NamedKey{"ArrowLeft", {true, sc::LEFT}},
    NamedKey{"ArrowRight", {true, sc::RIGHT}},
};

bool starts_with(const std::string& text, const char* prefix, size_t& rest) {
  // Set even when the prefix does not match, so the failed "Key" test leaves 3 here and the
  // "Digit" test overwrites it with 5.
  rest = std::char_traits<char>::length(prefix);
  return text.compare(0, rest, prefix) == 0;
}

}  // namespace

std::optional<KeyCode> key_for_browser_code(const std::string& code) {
  for (const NamedKey& named : NAMED_KEYS)
    if (code == named.code) return named.key;
  size_t rest = 0;
  // "KeyA".."KeyZ" and "Digit0".."Digit9" name the letter or digit the key has on a US keyboard.
  if ((starts_with(code, "Key", rest) || starts_with(code, "Digit", rest)) && code.size() == rest + 1)
    return key_by_name(code.substr(rest));
  if (starts_with(code, "F", rest) && code.size() > rest) {
    const std::string number = code.substr(rest);
    // Whole strings are compared, so "F01" and "F11" find nothing; "F10" gives F1 + 9, which
    // relies on the ten scan codes being consecutive.
    for (int n = 1; n <= 10; ++n)
      if (number == std::to_string(n)) return KeyCode{false, uint8_t(sc::F1 + n - 1)};
  }
  return std::nullopt;
}

}  // namespace host
