// Renders one clip frame: the landscape seen from a pose, as 96x72 grey levels 0..63.
#pragma once

#include <cstdint>
#include <vector>

#include "flight_path.h"
#include "terrain.h"

namespace clip {

constexpr int FRAME_WIDTH = 96;
constexpr int FRAME_HEIGHT = 72;
constexpr int GREY_LEVELS = 64;

std::vector<uint8_t> render_frame(const Landscape& land, const Pose& pose);

}  // namespace clip
