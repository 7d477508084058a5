// Light on raised lettering: a bevelled height field made from a coverage mask, and its normals.
#pragma once

#include <cstdint>

#include "raster.h"

namespace pictures {

struct Normal {
  float x, y, z;  // unit length; z points at the viewer, y down the screen
};

class BevelledShape {
 public:
  // `bevel_px` is how far in from the outline the surface takes to rise to its flat top.
  BevelledShape(const Field& coverage, float bevel_px);
  float height(int x, int y) const { return height_.at(x, y); }
  Normal normal(int x, int y) const;

 private:
  Field height_;
  float bevel_px_;
};

// Mirror direction of a ray from the viewer (looking along -z) off a surface with this normal.
Normal reflect_view(Normal n);

// Deterministic pseudo-random numbers, the same on every build.
uint32_t mix_bits(uint32_t value);
float random_unit(uint32_t seed, uint32_t index);  // 0..1

}  // namespace pictures
