// The browser's keys as the virtual PC's keyboard sends them: a key event's `code` (the key's
// place on the keyboard, whatever the layout prints on it) to a scan code.
#pragma once

#include <optional>
#include <string>

#include "host/session/key_script.h"

namespace host {

// The PC key at that place, or nothing for a key the PC keyboard has no use for here.
std::optional<KeyCode> key_for_browser_code(const std::string& code);

}  // namespace host
