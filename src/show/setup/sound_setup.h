// The sound settings for PlayerInit: from "korvadin.cfg" when it can be opened, otherwise from
// the four setup menus, whose answers are then saved in a new "korvadin.cfg".
#pragma once

#include <cstdint>

namespace show {

// The settings exactly as the file or the menus give them: nothing is checked here; the player
// keeps a card that cannot be there silent.
struct SoundSettings {
  uint8_t device_code = 0;  // player device code with the stereo (80h) and 16-bit-sum (40h) flags
  uint8_t rate_code = 0;    // index into the player's mixing rates
  uint8_t irq = 0;
  uint16_t port = 0;
};

// Needs the setup-time keyboard service installed.
SoundSettings sound_setup();

}  // namespace show
