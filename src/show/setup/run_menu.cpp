/*
 * Draws a box into text-screen memory, then handles one key byte at a time until Enter turns the
 * highlighted row into an index counted from 0. The highlight exists only as flipped attribute
 * bytes on the screen, so the toggles and the recorded current row have to stay in step. That
 * record is shared state which run_menu sets afresh, so one menu must finish before the next
 * begins.
 */
#include "show/setup/run_menu.h"

#include "machine/pc.h"
#include "show/setup/keyboard_service.h"

namespace show {

namespace {

using machine::FarPtr;
using machine::pc;

constexpr uint16_t TEXT_SCREEN_SEGMENT = 0xB800;
constexpr int TEXT_COLUMNS = 80;
constexpr int CELL_BYTES = 2;
constexpr int ROW_BYTES = TEXT_COLUMNS * CELL_BYTES;
constexpr uint8_t HIGHLIGHT_TOGGLE = 0xF0;

// One set of menu state, shared by the four menus.
struct MenuState {
  int first_choice_row = 0;
  int end_row = 0;  // one past the last choice
  int current_row = 0;
  int column = 0;
  int highlight_width = 0;
};
MenuState menu;
bool waiting_for_key = false;

FarPtr text_cell(int row, int column) {
  return FarPtr{TEXT_SCREEN_SEGMENT, uint16_t(row * ROW_BYTES + column * CELL_BYTES)};
}

// The reader's side of the keyboard service: wait for a byte, take the newest.
uint8_t wait_key_byte() {
  waiting_for_key = true;
  while (key_event.get() == 0) pc().halt();
  waiting_for_key = false;
  // Left set, the event would make the next call return at once with the same byte.
  key_event.set(0);
  return last_scancode.get();
}

// Exclusive-or undoes itself, so toggling the old row restores its colours. That has to happen
// before current_row changes, and to_row must differ from it, or the two toggles would cancel out.
void move_highlight(int to_row) {
  toggle_highlight(to_row, menu.column + 1, menu.highlight_width);
  toggle_highlight(menu.current_row, menu.column + 1, menu.highlight_width);
  menu.current_row = to_row;
}

}  // namespace

bool menu_waits_for_key() { return waiting_for_key; }

void toggle_highlight(int row, int column, int count) {
  for (int i = 0; i < count; ++i) {
    FarPtr attribute = text_cell(row, column + i);
    // The attribute follows its character: row 5, column 11 has the character at 5 x 160 + 22 =
    // 822 and the attribute at 823.
    attribute.offset = uint16_t(attribute.offset + 1);
    pc().write8(attribute, uint8_t(pc().read8(attribute) ^ HIGHLIGHT_TOGGLE));
  }
}

int run_menu(const MenuBox& box, int top_row, int column, int choice_count) {
  for (int row = 0; row < box.height; ++row)
    pc().copy_in(text_cell(top_row + row, column), box.cells + row * box.width * CELL_BYTES, box.width * CELL_BYTES);
  menu.first_choice_row = top_row + BOX_FIRST_CHOICE_ROW;
  menu.end_row = menu.first_choice_row + choice_count;
  menu.current_row = menu.first_choice_row;
  menu.column = column;
  // Leaves out the frame cell at each side.
  menu.highlight_width = box.width - 2;
  toggle_highlight(menu.current_row, menu.column + 1, menu.highlight_width);
  for (;;) {
    switch (wait_key_byte()) {
      case SCAN_CURSOR_UP:
        if (menu.current_row - 1 >= menu.first_choice_row) move_highlight(menu.current_row - 1);
        break;
      case SCAN_CURSOR_DOWN:
        if (menu.current_row + 1 < menu.end_row) move_highlight(menu.current_row + 1);
        break;
      case SCAN_ENTER: return menu.current_row - menu.first_choice_row;
      default: break;  // releases, prefixes and every other key
    }
  }
}

}  // namespace show
