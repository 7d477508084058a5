/*
 * Turns a word into a coverage field by way of FreeType. set_text opens the library and the font,
 * set_line renders each letter and records where the pen stood, and set_text then measures the
 * ink, centres it and adds the letters into the canvas. The work takes two passes because the
 * origin depends on the ink box of the whole word, which is known only once every letter is
 * rendered. Failures leave as std::runtime_error, and the handles release the face and the library
 * on the way out.
 */
#include "lettering.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <climits>
#include <memory>
#include <vector>

#ifndef PICTURE_FONT_DIR
#error "PICTURE_FONT_DIR must name the directory of the outline fonts"
#endif

namespace pictures {

namespace {

// FreeType gives sizes, advances and kerning in 1/64 pixel, so 25600 stands for 400 pixels.
constexpr float FIXED_26_6 = 64.0F;

struct LibraryCloser {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryHandle = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryCloser>;
using FaceHandle = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceCloser>;

// One rendered glyph, its pixels relative to the pen position on the baseline.
struct GlyphImage {
  int left, top, width, height;
  std::vector<uint8_t> gray;
};

struct SetLine {
  std::vector<GlyphImage> glyphs;
  std::vector<float> pen_x;
};

// The pen stays fractional along the whole line; rounding it at each letter would let the spacing
// drift.
SetLine set_line(FT_Face face, const std::string& text, float tracking_px) {
  SetLine line;
  float pen = 0;
  FT_UInt previous = 0;
  // Unsigned, so that a byte above 127 is looked up as 128..255 and not as a negative code.
  for (unsigned char character : text) {
    const FT_UInt index = FT_Get_Char_Index(face, character);
    if (index == 0)
      throw std::runtime_error(std::string("the font has no letter '") + static_cast<char>(character) + "'");
    // Glyph index 0 means no glyph, so it also marks that the first letter has no neighbour to
    // kern against.
    if (previous != 0 && FT_HAS_KERNING(face)) {
      FT_Vector kerning;
      if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &kerning) == 0) pen += kerning.x / FIXED_26_6;
    }
    // Unhinted outlines: the letters are rendered large and reduced, so hinting would only distort them.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0) {
      throw std::runtime_error("cannot render a letter of the font");
    }
    const FT_GlyphSlot slot = face->glyph;
    GlyphImage glyph{slot->bitmap_left,
                     slot->bitmap_top,
                     static_cast<int>(slot->bitmap.width),
                     static_cast<int>(slot->bitmap.rows),
                     {}};
    // The face has a single glyph slot that the next load overwrites, so the pixels are copied out
    // here. Rows in the slot lie pitch bytes apart, which may be more than the width; the copy is
    // packed.
    glyph.gray.resize(static_cast<size_t>(glyph.width) * glyph.height);
    for (int y = 0; y < glyph.height; ++y) {
      for (int x = 0; x < glyph.width; ++x)
        glyph.gray[y * glyph.width + x] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
    }
    line.glyphs.push_back(std::move(glyph));
    line.pen_x.push_back(pen);
    pen += slot->advance.x / FIXED_26_6 + tracking_px;
    previous = index;
  }
  return line;
}

}  // namespace

const std::string& font_directory() {
  static const std::string directory = PICTURE_FONT_DIR;
  return directory;
}

Lettering set_text(int canvas_width, int canvas_height, const std::string& text, const TextStyle& style,
                   TextPlacement placement) {
  FT_Library raw_library = nullptr;
  if (FT_Init_FreeType(&raw_library) != 0) throw std::runtime_error("cannot start the font renderer");
  LibraryHandle library(raw_library);
  const std::string path = font_directory() + "/" + style.font_file;
  FT_Face raw_face = nullptr;
  if (FT_New_Face(library.get(), path.c_str(), 0, &raw_face) != 0)
    throw std::runtime_error("cannot read the font " + path);
  // Declared after the library so that it is destroyed before it: FT_Done_FreeType also discards
  // the library's faces, and closing one afterwards would free it twice.
  FaceHandle face(raw_face);
  // At 72 dots per inch a point is one pixel, so the size can be given in pixels: 400 becomes 400
  // * 64 = 25600.
  const auto across = static_cast<FT_F26Dot6>(style.size_px * FIXED_26_6);
  const auto down = static_cast<FT_F26Dot6>(style.size_px / PIXEL_ASPECT * FIXED_26_6);
  if (FT_Set_Char_Size(face.get(), across, down, 72, 72) != 0) throw std::runtime_error("cannot size the font " + path);

  const SetLine line = set_line(face.get(), text, style.tracking_px);

  // The ink box relative to the start of the baseline, so that the ink (not the advance) is centred.
  int ink_left = INT_MAX, ink_top = INT_MAX, ink_right = INT_MIN, ink_bottom = INT_MIN;
  for (size_t i = 0; i < line.glyphs.size(); ++i) {
    const GlyphImage& glyph = line.glyphs[i];
    // A space has no bitmap; counting it would stretch the box with empty room.
    if (glyph.width == 0) continue;
    const int x0 = static_cast<int>(std::lround(line.pen_x[i])) + glyph.left;
    ink_left = std::min(ink_left, x0);
    ink_right = std::max(ink_right, x0 + glyph.width);
    // FreeType counts top upwards from the baseline while rows run down, hence the sign: top 30
    // and height 40 cover rows -30 to 9.
    ink_top = std::min(ink_top, -glyph.top);
    ink_bottom = std::max(ink_bottom, -glyph.top + glyph.height);
  }
  if (ink_left == INT_MAX) throw std::runtime_error("the text has no ink");
  // With ink from 4 to 104 and a centre of 640 the origin is 640 - 54 = 586, which puts the ink at
  // 590 to 690.
  const int origin_x = static_cast<int>(std::lround(placement.centre_x - (ink_left + ink_right) / 2.0F));
  const int origin_y = static_cast<int>(std::lround(placement.centre_y - (ink_top + ink_bottom) / 2.0F));

  Lettering result{Field(canvas_width, canvas_height),
                   {origin_x + ink_left, origin_y + ink_top, origin_x + ink_right, origin_y + ink_bottom},
                   origin_y};
  for (size_t i = 0; i < line.glyphs.size(); ++i) {
    const GlyphImage& glyph = line.glyphs[i];
    // Rounds the pen just as the ink box did, so the letters land exactly inside the box that is
    // returned.
    const int x0 = origin_x + static_cast<int>(std::lround(line.pen_x[i])) + glyph.left;
    const int y0 = origin_y - glyph.top;
    for (int y = 0; y < glyph.height; ++y) {
      for (int x = 0; x < glyph.width; ++x) {
        const int cx = x0 + x, cy = y0 + y;
        if (cx < 0 || cy < 0 || cx >= canvas_width || cy >= canvas_height) continue;
        float& cell = result.coverage.at(cx, cy);
        // Neighbouring letters may overlap after kerning; their coverage adds up but stops at 1.
        cell = std::min(1.0F, cell + glyph.gray[y * glyph.width + x] / 255.0F);
      }
    }
  }
  return result;
}

}  // namespace pictures
