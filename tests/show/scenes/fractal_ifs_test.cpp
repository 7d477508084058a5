// The fractal scene's arithmetic: random bytes, maps, morph increments and the stored shapes.
#include "show/scenes/fractal_ifs.h"

#include <gtest/gtest.h>

#include <bit>

#include "show/scenes/fractal_shapes.h"

namespace show {
namespace {

// The two state words are checked along with the byte because later bytes grow from them: a right
// first byte over a wrong state would fail only later.
TEST(FractalRng, FirstByteFromTheStartingWordsIs0xBB) {
  FractalRng rng;
  EXPECT_EQ(rng.next_byte(), 0xBB);
  EXPECT_EQ(rng.s1, 0xCDAE);
  EXPECT_EQ(rng.s2, 0xE50D);
}

TEST(FractalRng, EveryByteValueTurnsUp) {
  // A generator stuck in a short cycle would leave most of a shape's maps unused.
  FractalRng rng;
  std::array<int, 256> seen{};
  // 65,536 draws make 256 per value on average, and the generator starts from the same words on
  // each run, so a zero count is never bad luck.
  for (int i = 0; i < 65536; ++i) ++seen[rng.next_byte()];
  for (int value = 0; value < 256; ++value) EXPECT_GT(seen[size_t(value)], 0) << value;
}

TEST(ChaosStep, ThresholdChoosesMapOneBelowPAndMapTwoFromPOn) {
  // With the first four coefficients zero the old point drops out and only the translation is
  // left: x = 1 << 16 (1.0 in 16.16) shows that map 1 ran, 2 << 16 that map 2 did.
  IfsShape shape{192, {0, 0, 0, 0, 1 << 16, 0}, {0, 0, 0, 0, 2 << 16, 0}};
  struct Case {
    uint8_t random;
    int32_t expected_x;
  };
  for (Case c : {Case{0, 1 << 16}, Case{191, 1 << 16}, Case{192, 2 << 16}, Case{255, 2 << 16}})
    EXPECT_EQ(chaos_step(shape, {}, c.random).x, c.expected_x) << int(c.random);
  shape.p = 0;  // the zero shape: every byte takes map 2, 0xBB included
  EXPECT_EQ(chaos_step(shape, {}, 0).x, 2 << 16);
}

TEST(ApplyMap, BothCoordinatesComeFromTheOldPoint) {
  // x' = 2x + 3y + 1, y' = -x + 0.5y - 2 with (x, y) = (1.5, -4).
  AffineMap map{2 << 16, 3 << 16, -(1 << 16), 1 << 15, 1 << 16, -(2 << 16)};
  // x' = 3 - 12 + 1 = -8 and y' = -1.5 - 2 - 2 = -5.5. Had y' been worked out from the new x, it
  // would be 8 - 2 - 2 = 4.
  FractalPoint p = apply_map(map, {3 << 15, -(4 << 16)});
  EXPECT_EQ(p.x, -8 << 16);
  EXPECT_EQ(p.y, -(11 << 16) / 2);
}

TEST(FixedMul, ShiftsTheFullProductArithmeticallyAndKeepsTheLow32Bits) {
  struct Case {
    int32_t u, v, expected;
  };
  for (Case c : {Case{1 << 16, 1 << 16, 1 << 16}, Case{-1, 1, -1},        // -1 >> 16 rounds down to -1
                 Case{-(1 << 16), 3, -3}, Case{INT32_MIN, INT32_MIN, 0},  // 2^62 >> 16 = 2^46: low bits 0
                 Case{0x7FFFFFFF, 0x00020000, int32_t(0xFFFFFFFE)}})
    EXPECT_EQ(fixed_mul(c.u, c.v), c.expected) << c.u << " * " << c.v;
}

TEST(ApplyMap, SumsWrapAt32Bits) {
  AffineMap map{1 << 16, 0, 0, 0, INT32_MAX, 0};
  // 1.0 times the smallest unit is 1, and INT32_MAX + 1 wraps to INT32_MIN.
  EXPECT_EQ(apply_map(map, {1, 0}).x, INT32_MIN);
}

TEST(MorphIncrements, RoundTowardsMinusInfinity) {
  // The increment is the difference shifted right by 6: -63 gives -1 where a division would give
  // 0, and -65 gives -2 instead of -1.
  IfsShape from{}, to{-1, {63, -63, 64, -64, -65, 127}, {}};
  IfsShape step = morph_increments(from, to);
  EXPECT_EQ(step.p, -1);
  EXPECT_EQ(step.map1, (AffineMap{0, -1, 1, -1, -2, 1}));
  EXPECT_EQ(step.map2, AffineMap{});
}

// Runs the thirteen morphs' arithmetic as the scene does: 64 additions of each morph's increments.
std::vector<IfsShape> shapes_after_each_morph() {
  std::vector<IfsShape> reached;
  IfsShape current = SHAPES[0];
  for (int k = 1; k <= LAST_SHAPE; ++k) {
    // Each morph starts from where the last one stopped, not from the stored shape, so the
    // shortfalls do not add up.
    IfsShape step = morph_increments(current, SHAPES[size_t(k)]);
    for (int i = 0; i < MORPH_STEPS; ++i) add_increments(current, step);
    reached.push_back(current);
  }
  return reached;
}

TEST(Morph, ThresholdsEndRoundedDownToMultiplesOf64) {
  std::vector<int16_t> thresholds;
  for (const IfsShape& shape : shapes_after_each_morph()) thresholds.push_back(shape.p);
  EXPECT_EQ(thresholds, (std::vector<int16_t>{192, 64, 128, 192, 192, 192, 192, 128, 64, 192, 192, 128, 0}));
}

TEST(Morph, EveryCoefficientEndsUpTo63BelowItsTarget) {
  std::vector<IfsShape> reached = shapes_after_each_morph();
  // From 0 to 51634 the increment is 51634 >> 6 = 806, and 64 * 806 = 51584, 50 below the target.
  EXPECT_EQ(reached[0].map1.a, 51584);
  for (int k = 1; k <= LAST_SHAPE; ++k) {
    const IfsShape& target = SHAPES[size_t(k)];
    const IfsShape& got = reached[size_t(k - 1)];
    auto check = [&](const AffineMap& t, const AffineMap& g) {
      for (auto [want, have] : {std::pair{t.a, g.a}, {t.b, g.b}, {t.c, g.c}, {t.d, g.d}, {t.e, g.e}, {t.f, g.f}}) {
        EXPECT_LE(have, want) << "shape " << k;
        EXPECT_GT(have, want - 64) << "shape " << k;
        // Starting from zero and adding 64 equal increments per morph keeps each coefficient a
        // multiple of 64, negative ones included.
        EXPECT_EQ(have % 64, 0) << "shape " << k;
      }
    };
    check(target.map1, got.map1);
    check(target.map2, got.map2);
  }
  // Equality can hold only because this shape's own values are multiples of 64, which leaves
  // nothing to round off.
  EXPECT_EQ(reached.back(), SHAPES[LAST_SHAPE]);  // back to the point exactly
}

TEST(FractalPalette, BrightnessFollowsTheNumberOfLitPlanes) {
  EXPECT_EQ(FRACTAL_PALETTE[0], (Rgb6{5, 10, 25}));
  // The colour number has one bit per plane, so these lists are the numbers with one, two and
  // three bits set. Equal colours within a list make it irrelevant which planes are lit.
  for (unsigned colour : {1u, 2u, 4u, 8u}) EXPECT_EQ(FRACTAL_PALETTE[colour], (Rgb6{10, 20, 30})) << colour;
  for (unsigned colour : {3u, 5u, 6u, 9u, 10u, 12u}) EXPECT_EQ(FRACTAL_PALETTE[colour], (Rgb6{20, 35, 45})) << colour;
  for (unsigned colour : {7u, 11u, 13u, 14u}) EXPECT_EQ(FRACTAL_PALETTE[colour], (Rgb6{35, 45, 55})) << colour;
  EXPECT_EQ(FRACTAL_PALETTE[15], (Rgb6{45, 55, 63}));
}

}  // namespace
}  // namespace show
