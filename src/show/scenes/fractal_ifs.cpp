/*
 * Advances a two-map fractal by one point or one morph step, using integers only. A random byte
 * picks one of a shape's two maps, and that map carries the point to its next place. For a morph,
 * the difference between two shapes is cut into 64 increments once, and these are then added to
 * the shape step by step.
 */
#include "show/scenes/fractal_ifs.h"

namespace show {

namespace {

constexpr uint16_t S1_INCREMENT = 0xA137;
constexpr uint16_t S2_INCREMENT = 0x63F7;
constexpr int MORPH_SHIFT = 6;  // division by MORPH_STEPS, rounding towards minus infinity

uint16_t rotate_left(uint16_t v, int bits) { return uint16_t((v << bits) | (v >> (16 - bits))); }
uint16_t rotate_right(uint16_t v, int bits) { return uint16_t((v >> bits) | (v << (16 - bits))); }

// Sums wrap at 32 bits, as the processor's adds do.
int32_t wrapping_add(int32_t u, int32_t v) { return int32_t(uint32_t(u) + uint32_t(v)); }
int32_t wrapping_sub(int32_t u, int32_t v) { return int32_t(uint32_t(u) - uint32_t(v)); }

AffineMap map_increments(const AffineMap& from, const AffineMap& to) {
  // The shift rounds down: a difference of 100 gives steps of 1 and ends 36 short, a difference of
  // -1 gives steps of -1 and ends 63 below the target.
  auto step = [](int32_t current, int32_t target) { return wrapping_sub(target, current) >> MORPH_SHIFT; };
  return {step(from.a, to.a), step(from.b, to.b), step(from.c, to.c),
          step(from.d, to.d), step(from.e, to.e), step(from.f, to.f)};
}

void add_map_increments(AffineMap& map, const AffineMap& increments) {
  map.a = wrapping_add(map.a, increments.a);
  map.b = wrapping_add(map.b, increments.b);
  map.c = wrapping_add(map.c, increments.c);
  map.d = wrapping_add(map.d, increments.d);
  map.e = wrapping_add(map.e, increments.e);
  map.f = wrapping_add(map.f, increments.f);
}

}  // namespace

// s1 must be stirred first, because s2 takes in its new value. From the starting words, s1 becomes
// 0xCDAE and s2 0xE50D, so the first byte is 0xBB.
uint8_t FractalRng::next_byte() {
  s1 = rotate_left(uint16_t(s1 + S1_INCREMENT), 2);
  s2 = rotate_right(uint16_t(s2 + S2_INCREMENT + s1), 1);
  return uint8_t(s1 + s2);
}

// The 64-bit product cannot overflow; the shift rounds down, so 0x8000 (one half) times -1 gives
// -1, not 0.
int32_t fixed_mul(int32_t u, int32_t v) { return int32_t(uint32_t(uint64_t((int64_t(u) * v) >> 16))); }

FractalPoint apply_map(const AffineMap& map, FractalPoint point) {
  return {wrapping_add(wrapping_add(fixed_mul(map.a, point.x), fixed_mul(map.b, point.y)), map.e),
          wrapping_add(wrapping_add(fixed_mul(map.c, point.x), fixed_mul(map.d, point.y)), map.f)};
}

// With p = 64, 64 of the 256 byte values choose map 1; p = 0 leaves map 2 alone.
FractalPoint chaos_step(const IfsShape& shape, FractalPoint point, uint8_t random) {
  return apply_map(random < shape.p ? shape.map1 : shape.map2, point);
}

IfsShape morph_increments(const IfsShape& from, const IfsShape& to) {
  return {int16_t(int16_t(to.p - from.p) >> MORPH_SHIFT), map_increments(from.map1, to.map1),
          map_increments(from.map2, to.map2)};
}

void add_increments(IfsShape& shape, const IfsShape& increments) {
  shape.p = int16_t(shape.p + increments.p);
  add_map_increments(shape.map1, increments.map1);
  add_map_increments(shape.map2, increments.map2);
}

}  // namespace show
