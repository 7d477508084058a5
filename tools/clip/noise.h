// Smooth value noise that tiles: the same integer hash gives the same landscape on every
// machine, so the clip is reproducible byte for byte.
#pragma once

#include <cstdint>

namespace clip {

// Noise in 0..1 at (x, y), with lattice cells `cell` units wide, repeating every `period`
// units (period / cell a power of two).
double value_noise(double x, double y, double cell, int period, uint32_t seed);

// Octaves of value_noise from `cell` down, each half the size and half the weight; 0..1.
double fractal_noise(double x, double y, double cell, int octaves, int period, uint32_t seed);

}  // namespace clip
