#include "machine/font_cp437.h"

#include <cstddef>

// The font file is linked in by the build (a PSF1 file: 4-byte header, then 256 glyphs of 16
// bytes).
extern "C" const uint8_t korvadin_font_psf[];
extern "C" const uint8_t korvadin_font_psf_end[];

namespace machine {

namespace {
constexpr size_t PSF1_HEADER_BYTES = 4;
constexpr uint8_t EMPTY_GLYPH[16] = {};

bool font_is_usable() {
  size_t size = size_t(korvadin_font_psf_end - korvadin_font_psf);
  return size >= PSF1_HEADER_BYTES + 256 * 16 && korvadin_font_psf[0] == 0x36 && korvadin_font_psf[1] == 0x04 &&
         korvadin_font_psf[3] == 16;
}
}  // namespace

const uint8_t* cp437_glyph(uint8_t code) {
  static const bool usable = font_is_usable();
  if (!usable) return EMPTY_GLYPH;
  return korvadin_font_psf + PSF1_HEADER_BYTES + size_t(code) * 16;
}

}  // namespace machine
