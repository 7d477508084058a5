// make_clip OUT: writes the grey-level clip, 329 frames of 96x72 bytes (6,912 bytes each), a
// flight over a landscape whose frames 73..145 circle a peak and loop.
#include <cstdio>
#include <vector>

#include "flight_path.h"
#include "render.h"
#include "terrain.h"

namespace {
constexpr size_t BLOCK_BYTES = 6912;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_clip OUT\n");
    return 2;
  }
  clip::FlightPath path;
  clip::Landscape land = clip::build_landscape(path);
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  bool written = true;
  for (int frame = 0; frame < clip::CLIP_FRAMES && written; ++frame) {
    std::vector<uint8_t> block = clip::render_frame(land, path.pose(frame));
    written = block.size() == BLOCK_BYTES && std::fwrite(block.data(), 1, block.size(), out) == block.size();
  }
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "make_clip: could not write %s\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
