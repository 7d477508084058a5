// Keys pressed at set times of the play, from the command line (--keys): the same jumps, seeks
// and mutes a listener makes, reproducibly, in a headless render too.
#pragma once

#include <string>
#include <vector>

#include "host/play/terminal_keys.h"

namespace host {

struct ScriptedKey {
  double seconds = 0;  // of play since the music started
  PlayKey key = PlayKey::None;
};

// "SECONDS:KEY;..." in time order. KEY is `right`, `left`, `pageup`, `pagedown`, `esc`, or a
// character typed on the terminal (`.`, `,`, `q`, `n`, a digit, ...). False, with one line in
// `error`, when the text is not such a script; space (pause) does not belong in one.
bool parse_key_script(const std::string& text, std::vector<ScriptedKey>& keys, std::string& error);

}  // namespace host
