// The number formats of the 3D engine: byte angles (256 units per turn), 16.16 fixed point, the
// engine's one multiply, its sine and cosine tables and an integer square root.
#pragma once

#include <array>
#include <cstdint>

namespace show {

constexpr int32_t FX_ONE = 65536;  // 1.0 in 16.16
constexpr int ANGLE_UNITS = 256;   // one full turn

// Sums and products wrap at 32 bits as the processor's registers do, never overflow into
// undefined behaviour.
constexpr int32_t wrap32(int64_t value) { return int32_t(uint32_t(uint64_t(value))); }

// The 16.16 product. Only the second operand loses its two lowest bits before the multiply, so
// the operand order is part of every result: fx_mul(65536, 3) is 0 but fx_mul(3, 65536) is 3.
// With both operands at most 65,536 in magnitude the 32-bit product cannot overflow.
constexpr int32_t fx_mul(int32_t p, int32_t q) { return wrap32(int64_t(p) * (q >> 2)) >> 14; }

// 65,536 × sin and cos of 2πi/256, rounded; SIN_TABLE[64] is 65,535 and SIN_TABLE[192] is
// −65,535 (the table's own values, not ±65,536).
extern const std::array<int32_t, ANGLE_UNITS> SIN_TABLE;
extern const std::array<int32_t, ANGLE_UNITS> COS_TABLE;

// The largest r with r × r ≤ n, by the bitwise restoring square root.
uint32_t isqrt32(uint32_t n);

}  // namespace show
