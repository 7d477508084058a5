// The program's own keyboard service, installed only while the sound setup runs: the menus read
// the last scan code it took from the keyboard controller.
#pragma once

#include <cstdint>

#include "machine/pc.h"

namespace show {

// The last byte read from the keyboard data port, and the flag every keyboard interrupt sets.
extern machine::Shared<uint8_t> last_scancode;
extern machine::Shared<uint8_t> key_event;

void install_keyboard();
void restore_keyboard();

}  // namespace show
