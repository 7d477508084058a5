/*
 * Builds the 3D scene's palette at compile time and loads it into the VGA's colour registers. The
 * stored palette goes up first; entries 0..127, black in it, are then overwritten with two
 * 64-entry ramps. Both ramps read the same stored colours through SHADE_CURVE and differ in
 * channel order, so a change to the ramp or the curve alters both sets of faces.
 */
#include "show/scenes/3d/object_palette.h"

#include "machine/pc.h"
#include "show/display/vga_primitives.h"

namespace show {

namespace {

constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;
constexpr uint8_t ODD_RAMP_FIRST = 0;
constexpr uint8_t EVEN_RAMP_FIRST = 64;

// Components are in the DAC's 6-bit range, 0..63, not 0..255.
struct Colour {
  uint8_t red, green, blue;
};

// The ramp, entries 128..191.
constexpr Colour SHADE_RAMP[SHADE_LEVELS] = {
    {17, 5, 16},  {17, 5, 17},  {18, 6, 18},  {19, 6, 18},  {19, 6, 19},  {20, 7, 20},  {21, 7, 21},  {21, 8, 22},
    {21, 8, 22},  {22, 9, 23},  {22, 10, 24}, {23, 10, 24}, {23, 11, 25}, {24, 11, 26}, {24, 12, 26}, {25, 13, 27},
    {25, 13, 28}, {25, 14, 28}, {26, 14, 29}, {26, 15, 30}, {27, 16, 31}, {27, 17, 31}, {28, 17, 32}, {28, 18, 33},
    {29, 19, 33}, {29, 19, 34}, {30, 20, 35}, {30, 21, 35}, {30, 22, 36}, {31, 23, 37}, {31, 23, 38}, {32, 24, 38},
    {32, 25, 39}, {33, 26, 40}, {34, 27, 40}, {34, 28, 41}, {35, 29, 42}, {35, 30, 42}, {36, 31, 43}, {37, 32, 44},
    {37, 33, 45}, {38, 34, 45}, {39, 34, 46}, {39, 36, 47}, {40, 37, 47}, {41, 38, 48}, {42, 39, 49}, {42, 40, 49},
    {43, 41, 50}, {44, 42, 51}, {45, 43, 52}, {46, 44, 52}, {47, 45, 53}, {48, 46, 54}, {49, 48, 54}, {50, 49, 55},
    {51, 50, 56}, {52, 51, 56}, {53, 52, 57}, {54, 54, 58}, {55, 55, 59}, {56, 56, 59}, {57, 57, 60}, {59, 59, 61},
};

// The background picture's colours, entries 241..245.
constexpr int BACKGROUND_FIRST = 241;
constexpr Colour BACKGROUND_COLOURS[] = {{22, 9, 23}, {23, 12, 27}, {25, 16, 31}, {27, 21, 35}, {30, 26, 39}};

// Entries no pixel of the scene shows stay black.
constexpr std::array<uint8_t, PALETTE_BYTES> make_object_palette() {
  std::array<uint8_t, PALETTE_BYTES> palette{};
  auto put = [&palette](int entry, Colour c) {
    // Three bytes per entry: entry 128 starts at byte 384, entry 241 at byte 723.
    palette[entry * 3] = c.red;
    palette[entry * 3 + 1] = c.green;
    palette[entry * 3 + 2] = c.blue;
  };
  for (int i = 0; i < SHADE_LEVELS; ++i) put(SHADE_RAMP_FIRST + i, SHADE_RAMP[i]);
  int entry = BACKGROUND_FIRST;
  for (Colour c : BACKGROUND_COLOURS) put(entry++, c);
  return palette;
}

}  // namespace

const std::array<uint8_t, PALETTE_BYTES> OBJECT_PALETTE = make_object_palette();

// Flat at both ends and steeper between: the first nine levels share ramp step 0 and the last two
// share step 63. Values must stay within 0..63, or the upload would read colours from outside the
// ramp.
const std::array<uint8_t, SHADE_LEVELS> SHADE_CURVE = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  1,  1,  2,  2,  2,  3,  4,  4,  5,  6,  7,  8,
    9,  10, 11, 12, 13, 15, 16, 18, 19, 21, 22, 24, 26, 27, 29, 31, 33, 34, 36, 38, 40, 41,
    43, 45, 47, 48, 50, 51, 53, 54, 55, 56, 58, 59, 59, 60, 61, 62, 62, 62, 63, 63,
};

void upload_object_palette() {
  upload_palette(OBJECT_PALETTE.data());
  machine::Pc& pc = machine::pc();
  // Odd faces: the ramp as stored, from dark purple to near white.
  pc.out8(DAC_WRITE_INDEX, ODD_RAMP_FIRST);
  // The write index is set once per ramp, because the DAC moves to the next entry after every
  // third data byte. Exactly three writes per level, in red, green, blue order, keep the entries
  // aligned.
  for (int s = 0; s < SHADE_LEVELS; ++s) {
    // Level 32 maps to step 22, stored entry 150, so DAC entry 32 receives (28, 17, 32).
    const uint8_t* rgb = &OBJECT_PALETTE[(SHADE_RAMP_FIRST + SHADE_CURVE[s]) * 3];
    pc.out8(DAC_DATA, rgb[0]);
    pc.out8(DAC_DATA, rgb[1]);
    pc.out8(DAC_DATA, rgb[2]);
  }
  // Even faces: the same colours with the channels rotated, from dark olive to a warm white.
  pc.out8(DAC_WRITE_INDEX, EVEN_RAMP_FIRST);
  for (int s = 0; s < SHADE_LEVELS; ++s) {
    const uint8_t* rgb = &OBJECT_PALETTE[(SHADE_RAMP_FIRST + SHADE_CURVE[s]) * 3];
    // The same level 32 lands in entry 96 as (32, 28, 17): stored blue goes out as red, red as
    // green and green as blue.
    pc.out8(DAC_DATA, rgb[2]);
    pc.out8(DAC_DATA, rgb[0]);
    pc.out8(DAC_DATA, rgb[1]);
  }
}

}  // namespace show
