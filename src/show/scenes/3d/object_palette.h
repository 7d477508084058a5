// The 3D scene's colours: the stored palette (the background's five colours and a 64-step ramp
// from dark purple to near white), the curve that spreads the 63 shades over that ramp, and the
// upload that turns them into the two face ramps at entries 1..63 and 64..126.
#pragma once

#include <array>
#include <cstdint>

#include "show/assets/pictures.h"

namespace show {

constexpr int SHADE_LEVELS = 64;
constexpr int SHADE_RAMP_FIRST = 128;  // entries 128..191 of OBJECT_PALETTE hold the ramp

extern const std::array<uint8_t, PALETTE_BYTES> OBJECT_PALETTE;
// One offset into the ramp per shade level.
extern const std::array<uint8_t, SHADE_LEVELS> SHADE_CURVE;

// Uploads OBJECT_PALETTE, then entries 0..63 from the ramp through SHADE_CURVE and entries
// 64..127 from the same colours with their channels rotated (red from blue, green from red, blue
// from green).
void upload_object_palette();

}  // namespace show
