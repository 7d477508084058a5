/*
 * Builds the four menu boxes of the sound setup as ready text-screen images while the program is
 * compiled. make_box lays out the frame, title, separator and choices through BoxImage, which
 * stores a character and an attribute for each cell. The public MenuBox objects then point into
 * these images, and the closing checks compare the number of choice rows with the number of values
 * behind them.
 */
#include "show/setup/menu_boxes.h"

#include <string_view>

namespace show {

namespace {

// Code page 437 frame characters.
constexpr uint8_t DOUBLE_TOP_LEFT = 0xC9;
constexpr uint8_t DOUBLE_TOP_RIGHT = 0xBB;
constexpr uint8_t DOUBLE_BOTTOM_LEFT = 0xC8;
constexpr uint8_t DOUBLE_BOTTOM_RIGHT = 0xBC;
constexpr uint8_t DOUBLE_HORIZONTAL = 0xCD;
constexpr uint8_t DOUBLE_VERTICAL = 0xBA;
constexpr uint8_t SINGLE_HORIZONTAL = 0xC4;
constexpr uint8_t DOUBLE_VERTICAL_SINGLE_LEFT = 0xB6;   // the separator's right end
constexpr uint8_t DOUBLE_VERTICAL_SINGLE_RIGHT = 0xC7;  // the separator's usual left end

template <int WIDTH, int HEIGHT>
struct BoxImage {
  // Row by row, two bytes a cell, character first and attribute second, as text-mode display
  // memory holds them.
  std::array<uint8_t, WIDTH * HEIGHT * 2> cells{};

  // In a box 25 wide, row 1, column 2 is cell 27, so its character goes to byte 54 and its
  // attribute to byte 55.
  constexpr void put(int row, int column, uint8_t character) {
    cells[(row * WIDTH + column) * 2] = character;
    cells[(row * WIDTH + column) * 2 + 1] = BOX_ATTRIBUTE;
  }
  // The two ends are written apart from the middle, so a row can close with different frame
  // characters left and right.
  constexpr void put_row(int row, uint8_t left, uint8_t middle, uint8_t right) {
    put(row, 0, left);
    for (int column = 1; column < WIDTH - 1; ++column) put(row, column, middle);
    put(row, WIDTH - 1, right);
  }
  constexpr void put_text_row(int row, std::string_view text) {
    // A text that does not fill the row exactly is a mistake in the table: no constant image.
    if (text.size() != WIDTH - 2) throw "a box text must fill its row";
    put(row, 0, DOUBLE_VERTICAL);
    for (int column = 1; column < WIDTH - 1; ++column) put(row, column, uint8_t(text[column - 1]));
    put(row, WIDTH - 1, DOUBLE_VERTICAL);
  }
};

// Four rows are not choices: top frame, title, separator and bottom frame. A box of height 10
// therefore takes 6 choices. If too few are listed, the rest are empty texts, which fail the
// length check in put_text_row; too many do not compile.
template <int WIDTH, int HEIGHT>
constexpr BoxImage<WIDTH, HEIGHT> make_box(uint8_t separator_left, std::string_view title,
                                           const std::array<std::string_view, HEIGHT - 4>& choices) {
  BoxImage<WIDTH, HEIGHT> box;
  box.put_row(0, DOUBLE_TOP_LEFT, DOUBLE_HORIZONTAL, DOUBLE_TOP_RIGHT);
  box.put_text_row(1, title);
  box.put_row(2, separator_left, SINGLE_HORIZONTAL, DOUBLE_VERTICAL_SINGLE_LEFT);
  // The choices have to fill the rows between the separator in row 2 and the bottom frame, so the
  // first one belongs in row 3.
  for (int i = 0; i < HEIGHT - 4; ++i) box.put_text_row(BOX_FIRST_CHOICE_ROW + i, choices[i]);
  box.put_row(HEIGHT - 1, DOUBLE_BOTTOM_LEFT, DOUBLE_HORIZONTAL, DOUBLE_BOTTOM_RIGHT);
  return box;
}

// The device box's separator starts with the plain double vertical, unlike the other three.
constexpr auto DEVICE_IMAGE = make_box<25, 7>(
    DOUBLE_VERTICAL,
    " Output Device:        ", {" 1. Gravis Ultrasound  ", " 2. Sound Blaster Pro  ", " 3. Sound Blaster      "});

constexpr auto PORT_IMAGE = make_box<9, 10>(
    DOUBLE_VERTICAL_SINGLE_RIGHT, " Port: ", {"  210h ", "  220h ", "  230h ", "  240h ", "  250h ", "  260h "});

constexpr auto INTERRUPT_IMAGE = make_box<13, 11>(
    DOUBLE_VERTICAL_SINGLE_RIGHT, " Interrupt:",
    {"     2     ", "     3     ", "     5     ", "     7     ", "     9     ", "     11    ", "     15    "});

// Width 16 leaves 14 characters between the frame sides, so the title and each choice are padded
// to exactly 14.
constexpr auto MIXING_SPEED_IMAGE =
    make_box<16, 14>(DOUBLE_VERTICAL_SINGLE_RIGHT, " Mixing Speed:",
                     {"    10 Khz    ", "    14 Khz    ", "    18 Khz    ", "    22 Khz    ", "    26 Khz    ",
                      "    30 Khz    ", "    34 Khz    ", "    38 Khz    ", "    42 Khz    ", "    44 Khz    "});

}  // namespace

// Width and height are repeated by hand and must match the make_box arguments, since the bare
// pointer carries no size. The images are static, so the pointers stay valid for the whole run.
const MenuBox DEVICE_BOX{25, 7, DEVICE_IMAGE.cells.data()};
const MenuBox PORT_BOX{9, 10, PORT_IMAGE.cells.data()};
const MenuBox INTERRUPT_BOX{13, 11, INTERRUPT_IMAGE.cells.data()};
const MenuBox MIXING_SPEED_BOX{16, 14, MIXING_SPEED_IMAGE.cells.data()};

// Every choice row has its value.
template <int WIDTH, int HEIGHT, size_t VALUES>
constexpr bool one_value_per_choice(const BoxImage<WIDTH, HEIGHT>&, const std::array<uint8_t, VALUES>&) {
  return HEIGHT - BOX_ROWS_AROUND_CHOICES == int(VALUES);
}
// Only the counts are compared. Whoever reorders or changes the choices must change the value
// array in the same way, because a mismatch in order still compiles.
static_assert(one_value_per_choice(DEVICE_IMAGE, DEVICE_VALUES));
static_assert(one_value_per_choice(PORT_IMAGE, PORT_VALUES));
static_assert(one_value_per_choice(INTERRUPT_IMAGE, INTERRUPT_VALUES));
static_assert(one_value_per_choice(MIXING_SPEED_IMAGE, MIXING_RATE_CODES));

}  // namespace show
