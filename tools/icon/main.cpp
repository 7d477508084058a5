// make_icon PICTURE.pic SIZE OUT.png: the desktop's icon for the show, drawn from one of its own
// pictures: the whole 320x200 picture as the screen shows it (4:3), averaged down to SIZE wide,
// in the middle of a SIZE x SIZE square whose rows above and below are transparent.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 320, HEIGHT = 200, PALETTE_BYTES = 768, DAC_MAX = 63;
// Each icon pixel averages the picture at GRID x GRID points of the area it covers, so the
// lettering stays legible at small sizes.
constexpr int GRID = 8;

int fail(const std::string& message) {
  fprintf(stderr, "make_icon: %s\n", message.c_str());
  return EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fputs("usage: make_icon PICTURE.pic SIZE OUT.png\n", stderr);
    return 2;
  }
  const std::string picture_path = argv[1], out_path = argv[3];
  const int size = atoi(argv[2]);
  if (size < 16 || size > 1024) return fail("SIZE must be 16..1024");
  std::ifstream in(picture_path, std::ios::binary);
  const std::vector<unsigned char> file(std::istreambuf_iterator<char>(in), {});
  if (file.size() != size_t(PALETTE_BYTES + WIDTH * HEIGHT)) return fail("cannot read the picture " + picture_path);
  const unsigned char* palette = file.data();
  const unsigned char* pixels = file.data() + PALETTE_BYTES;

  const int rows = size * 3 / 4, top = (size - rows) / 2;
  std::vector<png_byte> rgba(size_t(size) * size * 4, 0);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < size; ++x) {
      unsigned sum[3] = {0, 0, 0};
      for (int sy = 0; sy < GRID; ++sy) {
        for (int sx = 0; sx < GRID; ++sx) {
          int px = (x * GRID + sx) * WIDTH / (size * GRID);
          int py = (y * GRID + sy) * HEIGHT / (rows * GRID);
          const unsigned char* colour = palette + 3 * pixels[py * WIDTH + px];
          for (int c = 0; c < 3; ++c) sum[c] += colour[c];
        }
      }
      png_byte* out = &rgba[(size_t(top + y) * size + x) * 4];
      for (int c = 0; c < 3; ++c)
        out[c] = png_byte((sum[c] * 255 + DAC_MAX * GRID * GRID / 2) / (DAC_MAX * GRID * GRID));
      out[3] = 255;
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(size);
  image.height = png_uint_32(size);
  image.format = PNG_FORMAT_RGBA;
  // Written whole under another name, then renamed: a failed run leaves no half icon.
  const std::string partial = out_path + ".partial";
  if (png_image_write_to_file(&image, partial.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
    std::remove(partial.c_str());
    return fail("cannot write " + out_path + ": " + image.message);
  }
  if (std::rename(partial.c_str(), out_path.c_str()) != 0) {
    std::remove(partial.c_str());
    return fail("cannot write " + out_path);
  }
  return EXIT_SUCCESS;
}
