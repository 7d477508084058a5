/*
 * Stores an indexed picture in two ways: as the raw palette and pixel bytes the program embeds,
 * and as an RGB PNG in which each index is looked up and its DAC steps are widened to 8 bits.
 */
#include "picture_file.h"

#include <png.h>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace pictures {

namespace {

// 0..63 to 0..255 with 63 landing on 255.
uint8_t widen(uint8_t dac) { return static_cast<uint8_t>((dac * 255 + DAC_MAX / 2) / DAC_MAX); }

}  // namespace

void write_picture_file(const std::string& path, const IndexedPicture& picture) {
  // The format has no header, so a reader has only the fixed size to go by.
  if (picture.pixels.size() != static_cast<size_t>(PIXEL_BYTES)) throw std::runtime_error("picture of the wrong size");
  std::vector<char> bytes;
  bytes.reserve(PICTURE_FILE_BYTES);
  for (const DacColour& entry : picture.palette) {
    bytes.push_back(static_cast<char>(entry.r));
    bytes.push_back(static_cast<char>(entry.g));
    bytes.push_back(static_cast<char>(entry.b));
  }
  bytes.insert(bytes.end(), picture.pixels.begin(), picture.pixels.end());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the test has to follow it to notice a write that fails only
  // then.
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path);
}

// Expects a full screen of pixels, the size write_picture_file checks for; main calls that one
// first.
void write_preview_png(const std::string& path, const IndexedPicture& picture) {
  std::vector<png_byte> rgb(PIXEL_BYTES * 3);
  for (int i = 0; i < PIXEL_BYTES; ++i) {
    const DacColour& colour = picture.palette[picture.pixels[i]];
    rgb[i * 3] = widen(colour.r);
    rgb[i * 3 + 1] = widen(colour.g);
    rgb[i * 3 + 2] = widen(colour.b);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = SCREEN_WIDTH;
  image.height = SCREEN_HEIGHT;
  image.format = PNG_FORMAT_RGB;
  // The first 0 asks for 8-bit output, and the stride of 0 tells libpng that the rows are packed
  // without gaps.
  if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
    throw std::runtime_error("cannot write " + path + ": " + image.message);
  }
}

}  // namespace pictures
