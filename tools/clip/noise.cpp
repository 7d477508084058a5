/*
 * Turns integer lattice corners into repeatable hash values, blends the four corners around a
 * point, and sums octaves of that blend with halving weights, dividing by the total weight so that
 * the result stays in 0..1.
 */
#include "noise.h"

#include <cmath>

namespace clip {

namespace {

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// Lattice periods are powers of two, so wrapping is a mask.
double lattice(int x, int y, int lattice_period, uint32_t seed) {
  uint32_t mask = uint32_t(lattice_period - 1);
  return (hash(uint32_t(x) & mask, uint32_t(y) & mask, seed) >> 8) / double(1 << 24);
}

double smooth(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

}  // namespace

double value_noise(double x, double y, double cell, int period, uint32_t seed) {
  int lattice_period = int(std::lround(period / cell));
  // Rounding down instead of towards zero keeps the fraction in 0..1 for negative coordinates too:
  // gx = -0.25 gives ix = -1 and a fraction of 0.75.
  double gx = x / cell, gy = y / cell;
  int ix = int(std::floor(gx)), iy = int(std::floor(gy));
  double fx = smooth(gx - ix), fy = smooth(gy - iy);
  double top = lattice(ix, iy, lattice_period, seed) * (1 - fx) + lattice(ix + 1, iy, lattice_period, seed) * fx;
  double bottom =
      lattice(ix, iy + 1, lattice_period, seed) * (1 - fx) + lattice(ix + 1, iy + 1, lattice_period, seed) * fx;
  return top * (1 - fy) + bottom * fy;
}

double fractal_noise(double x, double y, double cell, int octaves, int period, uint32_t seed) {
  double sum = 0, weight = 1, total = 0;
  // Octaves stop once a cell would be smaller than one unit: from cell 32 at most six run.
  for (int octave = 0; octave < octaves && cell >= 1; ++octave) {
    sum += weight * value_noise(x, y, cell, period, seed + uint32_t(octave) * 7919u);
    total += weight;
    weight *= 0.5;
    cell *= 0.5;
  }
  return sum / total;
}

}  // namespace clip
