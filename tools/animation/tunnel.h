// A flight down a ribbed tunnel with glowing rings, as 160x100 frames of 4-bit pixels. The
// motion repeats exactly every FRAMES_PER_LOOP frames, so playing frames 0..127 in a circle
// shows no seam.
#pragma once

#include <cstdint>
#include <vector>

namespace animation {

constexpr int FRAME_WIDTH = 160;
constexpr int FRAME_HEIGHT = 100;
constexpr int FRAMES_PER_LOOP = 128;
constexpr int LEVELS = 16;

// Pixel levels 0..15, rows from the top, for frame `frame` (any integer; frames
// FRAMES_PER_LOOP apart are identical).
std::vector<uint8_t> render_tunnel_frame(int frame);

// Two pixels to a byte, the left one in the low nibble: 8,000 bytes.
std::vector<uint8_t> pack_nibbles(const std::vector<uint8_t>& levels);

}  // namespace animation
