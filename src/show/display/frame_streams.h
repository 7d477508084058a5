// The two frame-stream players. Both fetch one block at a time from the XmsStore and show it in
// mode 13h with four scan lines per row, so the screen is 100 rows tall.
#pragma once

#include <cstdint>

namespace show {

// Frames first, first + step, ... up to but not including end_frame.
struct ClipRange {
  int32_t first_frame;
  int32_t end_frame;
  int32_t step;
};

// The parts of the clip the show plays, in the order it plays them.
constexpr ClipRange CLIP_LATE_PART{146, 329, 1};
constexpr ClipRange CLIP_EARLY_PART{0, 73, 1};
constexpr ClipRange CLIP_MIDDLE_PART{73, 146, 1};  // repeated until Escape

// Sets mode 13h and plays the nibble stream's frames 0..127 four times, one per retrace. Needs
// the nibble stream in the XmsStore; leaves the last frame on screen.
void play_nibble_stream();

// Plays the clip's frames of `range`, one per ten retraces. Expects mode 13h; clears the screen
// first, so each call starts with ten retraces of black. Needs the clip in the XmsStore; leaves
// the last frame shown on screen.
void play_clip(ClipRange range);

}  // namespace show
