// The 3D scene's frame: the background picture copied into the off-screen frame buffer (the
// work buffer), the mesh's faces filled far to near as Gouraud-shaded scan-line polygons, and the
// finished frame copied to the screen without waiting for the retrace.
#pragma once

#include <cstdint>

#include "show/scenes/3d/mesh.h"

namespace show {

constexpr int MAX_POLYGON_VERTICES = 9;
constexpr uint8_t FACE_COLOUR_ODD = 1;    // odd faces: colours 1..63
constexpr uint8_t FACE_COLOUR_EVEN = 64;  // even faces: colours 64..126

struct ScanVertex {
  int16_t column;
  int16_t row;
  uint8_t colour;  // palette index
};

// A polygon to fill: `count` vertices (1..9) in outline order, and one more slot where the filler
// repeats vertex 0 to close the outline.
struct ScanPolygon {
  int count;
  ScanVertex vertex[MAX_POLYGON_VERTICES + 1];
};

// The background picture into the frame buffer; every pixel is overwritten, so the frame buffer
// is never cleared.
void copy_background();
// Fills every face of the mesh, farthest first, from the transform's results.
void draw_faces();
// Fills one polygon, clipped to the screen on all four sides. Throws std::out_of_range when the
// vertex count is not 1..9.
void fill_polygon(ScanPolygon polygon);
// Writes one edge, from `from` to `to`, into its edge table.
void walk_edges(const ScanVertex& from, const ScanVertex& to, EdgeTables& tables);
// One row segment from column xl to column xr (xl ≤ xr), its colour running from cl towards cr.
void fill_span(int16_t y, int16_t xl, int16_t xr, uint8_t cl, uint8_t cr);
// The frame buffer to display memory at A000:0000.
void present_frame();

}  // namespace show
