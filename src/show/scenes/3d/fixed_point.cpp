#include "show/scenes/3d/fixed_point.h"

#include <cmath>
#include <numbers>

namespace show {

namespace {

using AngleTable = std::array<int32_t, ANGLE_UNITS>;

// Built once at start-up; the engine itself never touches floating point.
AngleTable make_table(double (*function)(double)) {
  AngleTable table{};
  for (int i = 0; i < ANGLE_UNITS; ++i)
    table[i] = int32_t(std::lround(FX_ONE * function(2.0 * std::numbers::pi * i / ANGLE_UNITS)));
  return table;
}

AngleTable make_sin_table() {
  AngleTable table = make_table(static_cast<double (*)(double)>(std::sin));
  // The quarter-turn values stay inside 16 bits of fraction, as the stored table has them.
  table[ANGLE_UNITS / 4] = FX_ONE - 1;
  table[3 * ANGLE_UNITS / 4] = -(FX_ONE - 1);
  return table;
}

}  // namespace

const AngleTable SIN_TABLE = make_sin_table();
const AngleTable COS_TABLE = make_table(static_cast<double (*)(double)>(std::cos));

uint32_t isqrt32(uint32_t n) {
  uint32_t result = 0;
  for (uint32_t bit = 1u << 30; bit != 0; bit >>= 2) {
    uint32_t trial = result + bit;
    result >>= 1;
    if (trial <= n) {
      n -= trial;
      result |= bit;
    }
  }
  return result;
}

}  // namespace show
