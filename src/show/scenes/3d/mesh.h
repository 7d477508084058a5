// The 3D engine's working memory: the current object's mesh and every per-frame array of the
// transform and the rasteriser, laid out once in the mesh buffer. One object at a time; building
// the next one overwrites the mesh.
#pragma once

#include <cstdint>

namespace show {

constexpr int PROFILE_POINTS = 16;                             // rings of a solid of revolution
constexpr int RING_STEPS = 16;                                 // vertices around each ring, 22.5 degrees apart
constexpr int VERTEX_COUNT = PROFILE_POINTS * RING_STEPS;      // 256
constexpr int FACE_COUNT = (PROFILE_POINTS - 1) * RING_STEPS;  // 240
constexpr int QUAD_CORNERS = 4;

// Four vertex numbers in drawing order.
struct Quad {
  uint16_t vertex[QUAD_CORNERS];
};

struct Mesh {
  uint16_t vertex_count;
  uint16_t face_count;
  int16_t x[VERTEX_COUNT];  // model units; the solid turns about z
  int16_t y[VERTEX_COUNT];
  int16_t z[VERTEX_COUNT];
  Quad faces[FACE_COUNT];
  // Length 256 within rounding, or (0, 0, 0) where every face around the vertex is degenerate.
  int16_t normal_x[VERTEX_COUNT];
  int16_t normal_y[VERTEX_COUNT];
  int16_t normal_z[VERTEX_COUNT];
};

// One row of an edge table: where an edge crosses the row and its colour there. `polygon` says
// which polygon last wrote the row, so that rows no edge of the current polygon reached are
// recognised instead of drawn from an older polygon's values.
struct EdgeRow {
  int16_t column;
  uint8_t colour;
  uint16_t polygon;
};

constexpr int EDGE_TABLE_ROWS = 500;

// Edges that run downwards in vertex order go to table A, upwards ones to table B. Never cleared
// between polygons.
struct EdgeTables {
  EdgeRow a[EDGE_TABLE_ROWS];
  EdgeRow b[EDGE_TABLE_ROWS];
  uint16_t current_polygon;  // 0 marks a row no polygon has written since the last wrap
};

struct EngineBuffer {
  Mesh mesh;
  // Per vertex, rebuilt every frame.
  uint8_t shade[VERTEX_COUNT];  // 0..62
  int16_t screen_x[VERTEX_COUNT];
  int16_t screen_y[VERTEX_COUNT];
  int16_t depth[VERTEX_COUNT];  // larger is farther from the viewer
  // Face numbers from nearest (slot 0) to farthest, kept from frame to frame, and their keys.
  uint16_t face_order[FACE_COUNT];
  int16_t face_key[FACE_COUNT];
  EdgeTables edges;
};

// The engine's state in the mesh buffer (zero when the program starts).
EngineBuffer& engine_buffer();
inline Mesh& mesh() { return engine_buffer().mesh; }

}  // namespace show
