/*
 * Checks the integer square root, the fixed-point product and the sine and cosine tables, where
 * 65,536 stands for one. Rounding is part of what is checked: a product or root off by one fails.
 */
#include "show/scenes/3d/fixed_point.h"

#include <gtest/gtest.h>

#include <cmath>

namespace show {
namespace {

TEST(Isqrt32, ReturnsTheLargestRootNotAboveN) {
  struct Case {
    uint32_t n, root;
  };
  for (Case c : {Case{0, 0},
                 {1, 1},
                 {2, 1},
                 {3, 1},
                 {4, 2},
                 {15, 3},
                 {16, 4},
                 {17, 4},
                 {65535, 255},
                 {65536, 256},
                 {1u << 30, 1u << 15},
                 {4'294'836'224u, 65'534},
                 {4'294'836'225u, 65'535},
                 {4'294'967'295u, 65'535}})
    EXPECT_EQ(isqrt32(c.n), c.root) << "n = " << c.n;
}

TEST(Isqrt32, AgreesWithTheDefinitionAcrossTheRange) {
  // The 64-bit counter passes 2^32 and ends the loop after 20 values; in 32 bits it would wrap, as
  // would 65,536 squared below.
  for (uint64_t n = 0; n < (1ull << 32); n = n * 3 + 7) {
    uint64_t r = isqrt32(uint32_t(n));
    EXPECT_LE(r * r, n);
    EXPECT_GT((r + 1) * (r + 1), n);
  }
}

TEST(FxMul, OnlyTheSecondOperandLosesItsLowBits) {
  // The exact product is 3 in either order, but a 3 in second place is lost, so swapping the
  // arguments changes results.
  EXPECT_EQ(fx_mul(65536, 3), 0);
  EXPECT_EQ(fx_mul(3, 65536), 3);
  EXPECT_EQ(fx_mul(30, 65535), 29);
  EXPECT_EQ(fx_mul(65536, 65536), 65536);
  EXPECT_EQ(fx_mul(-65536, 65536), -65536);
  // Shifts of negative values round towards minus infinity.
  EXPECT_EQ(fx_mul(1, -1), -1);
  EXPECT_EQ(fx_mul(-3, 65536), -3);
  EXPECT_EQ(fx_mul(40, -46341), -29);
}

TEST(AngleTables, HoldTheRoundedSineAndCosineWithTheStoredQuarterTurns) {
  EXPECT_EQ(COS_TABLE[0], 65536);
  EXPECT_EQ(COS_TABLE[64], 0);
  EXPECT_EQ(COS_TABLE[128], -65536);
  EXPECT_EQ(SIN_TABLE[0], 0);
  EXPECT_EQ(SIN_TABLE[1], 1608);
  EXPECT_EQ(SIN_TABLE[32], 46341);
  // The sine's peak is stored one short of 65,536, so a quarter turn takes 30 to fx_mul(30, 65535)
  // = 29.
  EXPECT_EQ(SIN_TABLE[64], 65535);
  EXPECT_EQ(SIN_TABLE[128], 0);
  EXPECT_EQ(SIN_TABLE[192], -65535);
  for (int i = 0; i < 256; ++i) {
    if (i != 64 && i != 192) {
      EXPECT_EQ(SIN_TABLE[i], -SIN_TABLE[(256 - i) % 256]) << i;
    }
    EXPECT_EQ(COS_TABLE[i], COS_TABLE[(256 - i) % 256]) << i;
    EXPECT_NEAR(COS_TABLE[i], 65536 * std::cos(2 * M_PI * i / 256), 0.5) << i;
  }
}

}  // namespace
}  // namespace show
