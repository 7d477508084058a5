// Words set in an outline font and rasterised into a coverage field.
#pragma once

#include <stdexcept>
#include <string>

#include "raster.h"

namespace pictures {

struct TextStyle {
  std::string font_file;  // file name inside the font directory
  float size_px;          // em size in canvas pixels, measured across
  float tracking_px = 0;  // extra space after every letter
};

struct TextPlacement {
  float centre_x, centre_y;  // where the middle of the ink box lands, in canvas pixels
};

// The ink box of set text inside its canvas.
struct InkBox {
  int left, top, right, bottom;  // right and bottom exclusive
};

struct Lettering {
  Field coverage;  // canvas-sized, 0..1
  InkBox ink;
  int baseline;  // canvas row of the baseline
};

// The directory the fonts are read from (set by the build).
const std::string& font_directory();

// Sets `text` on a canvas of the given size. The font is squeezed vertically by PIXEL_ASPECT so
// that letters keep their shapes on screen. Throws std::runtime_error when the font cannot be read.
Lettering set_text(int canvas_width, int canvas_height, const std::string& text, const TextStyle& style,
                   TextPlacement placement);

}  // namespace pictures
