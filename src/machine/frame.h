// A picture as the display scanned it out: RGB, 8 bits per component, rows from the top.
#pragma once

#include <cstdint>
#include <vector>

namespace machine {

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes
};

}  // namespace machine
