// The picture as the window shows it: the frame as scanned out (320x400 in graphics modes,
// 720x400 in text mode) is not the shape the monitor gives it, which is always 4:3. A screenshot
// takes that shape with sharp pixels: every pixel of the result is one of the frame's, nearest
// neighbour, three rows for each of the frame's 400 (1600x1200; graphics pixels become 5x3).
#pragma once

#include "machine/frame.h"

namespace host {

machine::Frame picture_at_four_by_three(const machine::Frame& frame);

}  // namespace host
