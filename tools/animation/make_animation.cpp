// make_animation OUT: writes the nibble stream, 129 blocks of 8,000 bytes. Frames 0..127 are
// one loop of the tunnel flight; the 129th block is frame 0 again (stored, never shown).
#include <cstdio>
#include <vector>

#include "tunnel.h"

namespace {
constexpr int BLOCKS = 129;
constexpr size_t BLOCK_BYTES = 8000;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_animation OUT\n");
    return 2;
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  bool written = true;
  for (int frame = 0; frame < BLOCKS && written; ++frame) {
    std::vector<uint8_t> block = animation::pack_nibbles(animation::render_tunnel_frame(frame));
    written = block.size() == BLOCK_BYTES && std::fwrite(block.data(), 1, block.size(), out) == block.size();
  }
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "make_animation: could not write %s\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
