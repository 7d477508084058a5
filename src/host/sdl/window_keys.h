// The window's keys: SDL's key events become the PC keyboard's scan code bytes, except the front
// end's own keys (Alt+Enter, Ctrl+F5, Ctrl+F9, F12), which the program never sees.
#pragma once

#include <SDL_events.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "host/session/key_script.h"

namespace host {

// SDL's key positions to the PC keyboard's scan codes; none for a key the PC lacks.
std::optional<KeyCode> scan_code_for(SDL_Scancode key);

class WindowKeys {
 public:
  enum class Action { None, ToggleFullScreen, ToggleRecording, Screenshot, Quit };

  // Appends to `bytes` what the PC keyboard sends for the event; says what the front end does.
  Action handle(const SDL_KeyboardEvent& event, std::vector<uint8_t>& bytes);

 private:
  bool record_key_down_ = false;  // its release is the front end's too
  // Ctrl keys let go for the program when Ctrl+F5 came, whose own release it then does not see.
  bool left_ctrl_let_go_ = false;
  bool right_ctrl_let_go_ = false;
};

}  // namespace host
