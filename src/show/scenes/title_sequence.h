// The first scene: the makers' logo, the word presents and the title picture, 210 retraces each.
// Right Shift held during a hold ends it at once, and the program with it.
#pragma once

namespace show {

constexpr int TITLE_HOLD_RETRACES = 210;

// False when Right Shift ended it: the program then ends without a word.
[[nodiscard]] bool show_title_sequence();

}  // namespace show
