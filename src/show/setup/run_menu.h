// One setup menu on the text screen: a box drawn over what is there, a highlight bar moved with
// cursor up and down, Enter to choose. Keys come from the setup-time keyboard service.
#pragma once

#include <cstdint>

#include "show/setup/menu_boxes.h"

namespace show {

// Scan codes the menus act on (make codes; the E0h prefix of the grey keys is ignored).
constexpr uint8_t SCAN_CURSOR_UP = 0x48;
constexpr uint8_t SCAN_CURSOR_DOWN = 0x50;
constexpr uint8_t SCAN_ENTER = 0x1C;

// Draws `box` with its top-left cell at (top_row, column), lets the viewer choose one of
// `choice_count` rows and returns its index. The box and the highlight stay on the screen.
int run_menu(const MenuBox& box, int top_row, int column, int choice_count);
// True while a menu waits for the viewer's next key: a front end that has no more keys to give
// knows the show cannot go on.
bool menu_waits_for_key();
// Exclusive-or F0h into the attribute of `count` cells from (row, column): 1Bh <-> EBh.
void toggle_highlight(int row, int column, int count);

}  // namespace show
