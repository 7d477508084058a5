// The fractal scene's stored shapes and its palette.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "show/scenes/fractal_ifs.h"

namespace show {

// Entries 0 and 13 are all zero: the scene grows out of a point and shrinks back into it.
constexpr int SHAPE_COUNT = 14;
constexpr int LAST_SHAPE = SHAPE_COUNT - 1;
extern const std::array<IfsShape, SHAPE_COUNT> SHAPES;

// The 16 colours of the planar mode, red, green, blue (0..63). A colour's brightness depends only
// on how many of the four planes are lit, so the last four steps blend into soft trails.
constexpr int FRACTAL_COLOURS = 16;
constexpr int LIT_PLANE_LEVELS = 5;
using Rgb6 = std::array<uint8_t, 3>;

// Dark blue for an empty pixel, up to near white where all four of the last steps lit it.
inline constexpr std::array<Rgb6, LIT_PLANE_LEVELS> BRIGHTNESS_BY_LIT_PLANES = {{
    {5, 10, 25},
    {10, 20, 30},
    {20, 35, 45},
    {35, 45, 55},
    {45, 55, 63},
}};

inline constexpr std::array<Rgb6, FRACTAL_COLOURS> FRACTAL_PALETTE = [] {
  std::array<Rgb6, FRACTAL_COLOURS> palette{};
  for (unsigned colour = 0; colour < FRACTAL_COLOURS; ++colour)
    palette[colour] = BRIGHTNESS_BY_LIT_PLANES[std::size_t(std::popcount(colour))];
  return palette;
}();

}  // namespace show
