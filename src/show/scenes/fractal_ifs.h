// The arithmetic of the fractal scene: two-map iterated function systems in 16.16 fixed point,
// the chaos game's random bytes, and the morph from one shape to the next.
#pragma once

#include <cstdint>

namespace show {

// (x, y) -> (a·x + b·y + e, c·x + d·y + f), every coefficient 16.16.
struct AffineMap {
  int32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
  bool operator==(const AffineMap&) const = default;
};

// Map 1 is taken for a random byte below p, map 2 otherwise.
struct IfsShape {
  int16_t p = 0;
  AffineMap map1;
  AffineMap map2;
  bool operator==(const IfsShape&) const = default;
};

// A point of the chaos game, 16.16.
struct FractalPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const FractalPoint&) const = default;
};

// Two 16-bit words stirred by additions and rotations; their sum's low byte is the random byte.
struct FractalRng {
  uint16_t s1 = 0x1234;
  uint16_t s2 = 0x9876;
  uint8_t next_byte();
};

// The 16.16 product: the 64-bit product shifted right by 16, kept to its low 32 bits.
int32_t fixed_mul(int32_t u, int32_t v);
FractalPoint apply_map(const AffineMap& map, FractalPoint point);
// One move of the chaos game with the random byte `random`.
FractalPoint chaos_step(const IfsShape& shape, FractalPoint point, uint8_t random);

// Morphs move every value in 64 equal steps; the steps are rounded down, so a morph ends up to
// 63 units below its target.
constexpr int MORPH_STEPS = 64;
// The per-step increments from `from` towards `to`, in the same layout as a shape.
IfsShape morph_increments(const IfsShape& from, const IfsShape& to);
// Adds one step's increments to every value of `shape`, wrapping at each value's width.
void add_increments(IfsShape& shape, const IfsShape& increments);

}  // namespace show
