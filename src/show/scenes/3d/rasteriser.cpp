#include "show/scenes/3d/rasteriser.h"

#include <algorithm>
#include <stdexcept>

#include "machine/pc.h"
#include "show/assets/pictures.h"
#include "show/display/vga_primitives.h"
#include "show/program/memory_map.h"
#include "show/scenes/3d/engine_costs.h"
#include "show/scenes/3d/fixed_point.h"

namespace show {

namespace {

constexpr int LAST_COLUMN = SCREEN_WIDTH - 1;
constexpr int LAST_ROW = SCREEN_HEIGHT - 1;
// Edges that start below this row cannot reach the screen.
constexpr int LAST_EDGE_TOP_ROW = SCREEN_HEIGHT;
constexpr int LAST_TABLE_ROW = EDGE_TABLE_ROWS - 1;

// Cycles of the edges and spans drawn since the last charge; each polygon charges its own at the
// end, one call instead of one per span.
uint64_t pending_cycles = 0;

void charge_pending_cycles() {
  machine::pc().cpu_cycles(pending_cycles);
  pending_cycles = 0;
}

// Starts a polygon: its number marks the table rows its edges write.
void begin_polygon(EdgeTables& tables) {
  if (++tables.current_polygon == 0) {
    // After 65,535 polygons the numbers wrap: forget which polygon wrote which row, so that an old
    // row is not taken for one of the new polygon's.
    for (int row = 0; row < EDGE_TABLE_ROWS; ++row) tables.a[row].polygon = tables.b[row].polygon = 0;
    tables.current_polygon = 1;
  }
}

}  // namespace

void copy_background() { machine::pc().copy_in(WORK_BUFFER, background_picture().pixels, PICTURE_BYTES); }

void present_frame() { copy_picture(work_buffer()); }

void fill_span(int16_t y, int16_t xl, int16_t xr, uint8_t cl, uint8_t cr) {
  if (xr < 0 || xl > LAST_COLUMN || xl > xr || y < 0 || y > LAST_ROW) return;
  // 8.8 gradient over the pixels of the whole unclipped span; it stops one step short of cr.
  int16_t step = int16_t((int32_t(cr) - int32_t(cl)) * 256 / (int32_t(xr) - xl + 1));
  int first = std::max<int>(xl, 0);
  int last = std::min<int>(xr, LAST_COLUMN);
  // A span that starts left of the screen goes on as if its hidden pixels had been drawn.
  uint16_t colour = uint16_t(cl * 256 + (first - xl) * step);
  uint8_t* pixel = work_buffer() + y * SCREEN_WIDTH + first;
  for (int x = first; x <= last; ++x) {
    *pixel++ = uint8_t(colour >> 8);
    colour = uint16_t(colour + step);
  }
  pending_cycles += SPAN_CYCLES + uint64_t(last - first + 1) * SPAN_PIXEL_CYCLES;
}

void walk_edges(const ScanVertex& from, const ScanVertex& to, EdgeTables& tables) {
  if (from.row == to.row) return;
  bool downwards = from.row < to.row;
  const ScanVertex& top = downwards ? from : to;
  const ScanVertex& bottom = downwards ? to : from;
  EdgeRow* table = downwards ? tables.a : tables.b;
  if (top.row > LAST_EDGE_TOP_ROW || bottom.row < 0) return;

  int32_t dy = bottom.row - top.row;
  int32_t x_step = wrap32(int64_t(int32_t(bottom.column) - top.column) * FX_ONE) / dy;
  int32_t colour_step = (int32_t(bottom.colour) - int32_t(top.colour)) * FX_ONE / dy;
  int32_t x = wrap32(int64_t(top.column) * FX_ONE);
  int32_t colour = top.colour * FX_ONE;
  int row = top.row;
  if (row <= 0) {
    x = wrap32(int64_t(x) + wrap32(int64_t(-row) * x_step));
    colour = wrap32(int64_t(colour) + wrap32(int64_t(-row) * colour_step));
    row = 0;
  }
  // An edge reaching past the table stops at its last row; rows after the screen's last are
  // written but never read.
  int last_row = std::min<int>(bottom.row, LAST_TABLE_ROW);
  for (; row <= last_row; ++row) {
    table[row] = EdgeRow{int16_t(x >> 16), uint8_t(colour >> 16), tables.current_polygon};
    x = wrap32(int64_t(x) + x_step);
    colour = wrap32(int64_t(colour) + colour_step);
  }
  pending_cycles += EDGE_CYCLES + uint64_t(std::max(last_row - std::max<int>(top.row, 0) + 1, 0)) * EDGE_ROW_CYCLES;
}

void fill_polygon(ScanPolygon polygon) {
  int n = polygon.count;
  if (n < 1 || n > MAX_POLYGON_VERTICES) throw std::out_of_range("fill_polygon: a polygon has 1 to 9 vertices");
  int ymin = polygon.vertex[0].row;
  int ymax = polygon.vertex[0].row;
  for (int i = 1; i < n; ++i) {
    ymin = std::min<int>(ymin, polygon.vertex[i].row);
    ymax = std::max<int>(ymax, polygon.vertex[i].row);
  }
  ymin = std::max(ymin, 0);
  ymax = std::min(ymax, LAST_ROW);
  pending_cycles += POLYGON_CYCLES;
  // Whatever only touches the first or the last row is left out entirely, even its one visible row.
  if (ymax <= 0 || ymin >= LAST_ROW) {
    charge_pending_cycles();
    return;
  }

  EdgeTables& tables = engine_buffer().edges;
  begin_polygon(tables);
  polygon.vertex[n] = polygon.vertex[0];
  for (int e = 0; e < n; ++e) walk_edges(polygon.vertex[e], polygon.vertex[e + 1], tables);

  for (int y = ymin; y <= ymax; ++y) {
    const EdgeRow& a = tables.a[y];
    const EdgeRow& b = tables.b[y];
    // A row that one of the tables did not get from this polygon (a flat or non-convex outline)
    // holds an older polygon's values: draw nothing there.
    if (a.polygon != tables.current_polygon || b.polygon != tables.current_polygon) continue;
    if (a.column <= b.column)
      fill_span(int16_t(y), a.column, b.column, a.colour, b.colour);
    else
      fill_span(int16_t(y), b.column, a.column, b.colour, a.colour);
  }
  charge_pending_cycles();
}

void draw_faces() {
  EngineBuffer& e = engine_buffer();
  const Mesh& m = e.mesh;
  for (int slot = m.face_count - 1; slot >= 0; --slot) {
    uint16_t f = e.face_order[slot];
    // Face f = 16k + j takes the parity of its ring step j: the colours alternate around the axis
    // in stripes that run the whole length of the profile.
    uint8_t offset = (f & 1) ? FACE_COLOUR_ODD : FACE_COLOUR_EVEN;
    ScanPolygon polygon{};
    polygon.count = QUAD_CORNERS;
    for (int corner = 0; corner < QUAD_CORNERS; ++corner) {
      uint16_t v = m.faces[f].vertex[corner];
      polygon.vertex[corner] = ScanVertex{e.screen_x[v], e.screen_y[v], uint8_t(e.shade[v] + offset)};
    }
    fill_polygon(polygon);
  }
}

}  // namespace show
