/*
 * Enlarges a frame to 4:3 by repeating its pixels: a column map is worked out once, each row is
 * stretched through it, and the finished row is copied down.
 */
#include "host/sdl/screen_picture.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace host {

namespace {
constexpr int LEAST_HEIGHT = 1080;  // a whole multiple of the frame's rows at least this tall
}

machine::Frame picture_at_four_by_three(const machine::Frame& frame) {
  machine::Frame out;
  // An empty frame gives an empty picture and keeps zero out of the divisions below.
  if (frame.width <= 0 || frame.height <= 0) return out;
  // Rounded up: 480 rows give (1080 + 479) / 480 = 3, so a picture of 1920x1440.
  int rows_each = std::max(1, (LEAST_HEIGHT + frame.height - 1) / frame.height);
  out.height = frame.height * rows_each;
  out.width = out.height * 4 / 3;
  out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
  // Each output column takes the frame's column under its centre.
  std::vector<int> source_x(size_t(out.width));
  // For 320 columns shown on 1600, x = 4 gives 9 * 320 / 3200 = 0 and x = 5 gives 1. The result
  // stays below frame.width.
  for (int x = 0; x < out.width; ++x) source_x[size_t(x)] = int((int64_t(2 * x + 1) * frame.width) / (2 * out.width));
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* in = &frame.rgb[size_t(y) * size_t(frame.width) * 3];
    uint8_t* first = &out.rgb[size_t(y) * size_t(rows_each) * size_t(out.width) * 3];
    for (int x = 0; x < out.width; ++x) std::memcpy(first + size_t(x) * 3, in + size_t(source_x[size_t(x)]) * 3, 3);
    for (int copy = 1; copy < rows_each; ++copy)
      std::memcpy(first + size_t(copy) * size_t(out.width) * 3, first, size_t(out.width) * 3);
  }
  return out;
}

}  // namespace host
