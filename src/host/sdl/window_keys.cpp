#include "host/sdl/window_keys.h"

#include <string>
#include <tuple>

#include "machine/scan_codes.h"

namespace host {

std::optional<KeyCode> scan_code_for(SDL_Scancode key) {
  namespace sc = machine::scan_code;
  if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z)
    return key_by_name(std::string(1, char('a' + (key - SDL_SCANCODE_A))));
  if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_0)  // SDL counts 1..9 then 0, as the PC does
    return KeyCode{false, uint8_t(sc::DIGIT_1 + (key - SDL_SCANCODE_1))};
  if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10)
    return KeyCode{false, uint8_t(sc::F1 + (key - SDL_SCANCODE_F1))};
  switch (key) {
    case SDL_SCANCODE_ESCAPE: return KeyCode{false, sc::ESCAPE};
    case SDL_SCANCODE_RETURN: return KeyCode{false, sc::ENTER};
    case SDL_SCANCODE_KP_ENTER: return KeyCode{true, sc::ENTER};
    case SDL_SCANCODE_SPACE: return KeyCode{false, sc::SPACE};
    case SDL_SCANCODE_BACKSPACE: return KeyCode{false, sc::BACKSPACE};
    case SDL_SCANCODE_TAB: return KeyCode{false, sc::TAB};
    case SDL_SCANCODE_MINUS: return KeyCode{false, sc::MINUS};
    case SDL_SCANCODE_EQUALS: return KeyCode{false, sc::EQUALS};
    case SDL_SCANCODE_LSHIFT: return KeyCode{false, sc::LEFT_SHIFT};
    case SDL_SCANCODE_RSHIFT: return KeyCode{false, sc::RIGHT_SHIFT};
    case SDL_SCANCODE_LCTRL: return KeyCode{false, sc::CTRL};
    case SDL_SCANCODE_RCTRL: return KeyCode{true, sc::CTRL};
    case SDL_SCANCODE_LALT: return KeyCode{false, sc::ALT};
    case SDL_SCANCODE_UP: return KeyCode{true, sc::UP};
    case SDL_SCANCODE_DOWN: return KeyCode{true, sc::DOWN};
    case SDL_SCANCODE_LEFT: return KeyCode{true, sc::LEFT};
    case SDL_SCANCODE_RIGHT: return KeyCode{true, sc::RIGHT};
    default: return std::nullopt;
  }
}

WindowKeys::Action WindowKeys::handle(const SDL_KeyboardEvent& event, std::vector<uint8_t>& bytes) {
  const bool press = event.type == SDL_KEYDOWN;
  const SDL_Scancode key = event.keysym.scancode;
  if (press && key == SDL_SCANCODE_RETURN && (event.keysym.mod & KMOD_ALT)) return Action::ToggleFullScreen;
  if (key == SDL_SCANCODE_F5 && ((press && (event.keysym.mod & KMOD_CTRL)) || (!press && record_key_down_))) {
    record_key_down_ = press;
    if (!press || event.repeat) return Action::None;
    // The program saw Ctrl go down (the 3D scene tilts while it is held): it sees it let go now.
    for (auto [held, let_go, ctrl] : {std::tuple{KMOD_LCTRL, &left_ctrl_let_go_, SDL_SCANCODE_LCTRL},
                                      std::tuple{KMOD_RCTRL, &right_ctrl_let_go_, SDL_SCANCODE_RCTRL}}) {
      if (!(event.keysym.mod & held) || *let_go) continue;
      *let_go = true;
      for (uint8_t byte : scan_bytes(*scan_code_for(ctrl), false)) bytes.push_back(byte);
    }
    return Action::ToggleRecording;
  }
  // Ctrl+F9 ends the show whatever it is doing: the program itself listens for its own keys
  // only at its own moments, so this is the viewer's way out at any time.
  if (key == SDL_SCANCODE_F9 && (event.keysym.mod & KMOD_CTRL)) return press ? Action::Quit : Action::None;
  if (key == SDL_SCANCODE_F12) return press && !event.repeat ? Action::Screenshot : Action::None;
  bool* let_go = key == SDL_SCANCODE_LCTRL   ? &left_ctrl_let_go_
                 : key == SDL_SCANCODE_RCTRL ? &right_ctrl_let_go_
                                             : nullptr;
  if (let_go && *let_go) {
    if (!press || event.repeat) {  // still the key held through Ctrl+F5
      if (!press) *let_go = false;
      return Action::None;
    }
    *let_go = false;
  }
  if (auto code = scan_code_for(key))
    for (uint8_t byte : scan_bytes(*code, press)) bytes.push_back(byte);
  return Action::None;
}

}  // namespace host
