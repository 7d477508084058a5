#include "surfaces.h"

#include <cstdint>

namespace pictures {

BevelledShape::BevelledShape(const Field& coverage, float bevel_px)
    : height_(coverage.width(), coverage.height()), bevel_px_(bevel_px) {
  const Field inside = distance_inside(coverage);
  for (int y = 0; y < coverage.height(); ++y) {
    for (int x = 0; x < coverage.width(); ++x) {
      // A quarter-round edge rising to a flat top.
      const float t = clamp01(inside.at(x, y) / bevel_px);
      height_.at(x, y) = std::sqrt(1 - (1 - t) * (1 - t));
    }
  }
}

Normal BevelledShape::normal(int x, int y) const {
  // Slopes in units of the bevel width, so a bevel of any size tilts about as steeply.
  const float dx = (height_.clamped(x + 1, y) - height_.clamped(x - 1, y)) * 0.5F * bevel_px_;
  const float dy = (height_.clamped(x, y + 1) - height_.clamped(x, y - 1)) * 0.5F * bevel_px_;
  const float length = std::sqrt(dx * dx + dy * dy + 1);
  return {-dx / length, -dy / length, 1 / length};
}

Normal reflect_view(Normal n) {
  // The view ray is (0, 0, -1); r = v - 2 (v . n) n.
  return {2 * n.z * n.x, 2 * n.z * n.y, -1 + 2 * n.z * n.z};
}

uint32_t mix_bits(uint32_t value) {
  value ^= value >> 16;
  value *= 0x7FEB352DU;
  value ^= value >> 15;
  value *= 0x846CA68BU;
  value ^= value >> 16;
  return value;
}

float random_unit(uint32_t seed, uint32_t index) {
  return static_cast<float>(mix_bits(mix_bits(seed) ^ index) >> 8) / static_cast<float>(1U << 24);
}

}  // namespace pictures
