// The first scene: the makers' logo, the word presents and the title picture, 210 retraces each.
// Right Shift held during a hold ends the program.
#pragma once

namespace show {

constexpr int TITLE_HOLD_RETRACES = 210;

void show_title_sequence();

}  // namespace show
