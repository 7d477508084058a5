// The window's keys: what reaches the PC keyboard and what the front end keeps for itself.
#include "host/sdl/window_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Action = host::WindowKeys::Action;
using Bytes = std::vector<uint8_t>;

SDL_KeyboardEvent key(SDL_Scancode code, bool press, uint16_t mod = KMOD_NONE, bool repeat = false) {
  SDL_KeyboardEvent event{};
  event.type = press ? SDL_KEYDOWN : SDL_KEYUP;
  event.keysym.scancode = code;
  event.keysym.mod = mod;
  event.repeat = repeat ? 1 : 0;
  return event;
}

struct Step {
  SDL_KeyboardEvent event;
  Action action;
  Bytes bytes;  // what the PC keyboard sends
};

void play(const std::vector<Step>& steps) {
  host::WindowKeys keys;
  for (size_t i = 0; i < steps.size(); ++i) {
    Bytes bytes;
    EXPECT_EQ(keys.handle(steps[i].event, bytes), steps[i].action) << "step " << i;
    EXPECT_EQ(bytes, steps[i].bytes) << "step " << i;
  }
}

TEST(WindowKeys, ThePcGetsItsKeysAndTheFrontEndItsOwn) {
  play({
      {key(SDL_SCANCODE_ESCAPE, true), Action::None, {0x01}},
      {key(SDL_SCANCODE_ESCAPE, false), Action::None, {0x81}},
      {key(SDL_SCANCODE_UP, true), Action::None, {0xE0, 0x48}},
      {key(SDL_SCANCODE_RETURN, true, KMOD_LALT), Action::ToggleFullScreen, {}},
      {key(SDL_SCANCODE_F12, true), Action::Screenshot, {}},
      {key(SDL_SCANCODE_F12, true, KMOD_NONE, true), Action::None, {}},
      {key(SDL_SCANCODE_F12, false), Action::None, {}},
      {key(SDL_SCANCODE_F5, true), Action::None, {0x3F}},  // F5 alone is the program's
      {key(SDL_SCANCODE_F9, true, KMOD_RCTRL), Action::Quit, {}},
      {key(SDL_SCANCODE_F9, false, KMOD_RCTRL), Action::None, {}},
      {key(SDL_SCANCODE_F9, true), Action::None, {0x43}},  // and so is F9
      {key(SDL_SCANCODE_PRINTSCREEN, true), Action::None, {}},
  });
}

// Ctrl+F5 records: the program saw Ctrl go down, so it sees Ctrl let go at once (an object of
// the 3D scene does not go on tilting), and neither F5 nor the Ctrl held through it reach it.
TEST(WindowKeys, TheRecordKeyLetsGoOfCtrlForTheProgram) {
  play({
      {key(SDL_SCANCODE_LCTRL, true), Action::None, {0x1D}},
      {key(SDL_SCANCODE_F5, true, KMOD_LCTRL), Action::ToggleRecording, {0x9D}},
      {key(SDL_SCANCODE_LCTRL, true, KMOD_LCTRL, true), Action::None, {}},
      {key(SDL_SCANCODE_F5, true, KMOD_LCTRL, true), Action::None, {}},
      {key(SDL_SCANCODE_F5, false, KMOD_LCTRL), Action::None, {}},
      {key(SDL_SCANCODE_LCTRL, false), Action::None, {}},
      {key(SDL_SCANCODE_LCTRL, true), Action::None, {0x1D}},  // a new press is the program's again
      {key(SDL_SCANCODE_LCTRL, false), Action::None, {0x9D}},
      {key(SDL_SCANCODE_RCTRL, true), Action::None, {0xE0, 0x1D}},
      {key(SDL_SCANCODE_F5, true, KMOD_RCTRL), Action::ToggleRecording, {0xE0, 0x9D}},
      {key(SDL_SCANCODE_RCTRL, false), Action::None, {}},
      {key(SDL_SCANCODE_F5, false), Action::None, {}},  // released after Ctrl: still the front end's
  });
}

}  // namespace
