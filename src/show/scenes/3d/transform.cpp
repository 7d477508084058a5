#include "show/scenes/3d/transform.h"

#include <cstdlib>

#include "machine/pc.h"
#include "show/scenes/3d/engine_costs.h"
#include "show/scenes/3d/fixed_point.h"
#include "show/scenes/3d/mesh.h"

namespace show {

uint8_t angle_x = 0;
uint8_t angle_y = 0;
uint8_t angle_z = 0;
int16_t object_x = 0;
RotationMatrix rotation{};

void build_rotation() {
  int32_t sa = SIN_TABLE[angle_x], ca = COS_TABLE[angle_x];
  int32_t sb = SIN_TABLE[angle_y], cb = COS_TABLE[angle_y];
  int32_t sc = SIN_TABLE[angle_z], cc = COS_TABLE[angle_z];
  // Each step rounds on its own, and the operand order of fx_mul decides which factor loses its
  // low bits: the rounding is part of how the objects look, so the steps stay as they are.
  int32_t sa_sb = fx_mul(sa, sb);
  int32_t ca_sb = fx_mul(ca, sb);
  auto& m = rotation.m;
  m[0][0] = fx_mul(cb, cc);
  m[0][1] = fx_mul(cb, sc);
  m[0][2] = -sb;
  m[1][0] = wrap32(int64_t(fx_mul(-ca, sc)) + fx_mul(sa_sb, cc));
  m[1][1] = wrap32(int64_t(fx_mul(ca, cc)) + fx_mul(sa_sb, sc));
  m[1][2] = fx_mul(sa, cb);
  m[2][0] = wrap32(int64_t(fx_mul(sa, sc)) + fx_mul(ca_sb, cc));
  m[2][1] = wrap32(int64_t(fx_mul(-cc, sa)) + fx_mul(ca_sb, sc));
  m[2][2] = fx_mul(ca, cb);
  machine::pc().cpu_cycles(ROTATION_CYCLES);
}

namespace {

// One row of the matrix applied to a vector, in signed 32 bits.
int32_t dot(const int32_t (&row)[3], int32_t x, int32_t y, int32_t z) {
  return wrap32(int64_t(row[0]) * x + int64_t(row[1]) * y + int64_t(row[2]) * z);
}

}  // namespace

void shade_vertices() {
  EngineBuffer& e = engine_buffer();
  const Mesh& m = e.mesh;
  // The light comes from the viewer, so only the normal's depth after rotation matters; the back
  // of a face is lit as its front.
  for (int i = 0; i < m.vertex_count; ++i) {
    int32_t t = dot(rotation.m[2], m.normal_x[i], m.normal_y[i], m.normal_z[i]);
    int32_t s = -(t >> 16);
    s >>= 2;
    s = std::abs(s);
    e.shade[i] = uint8_t(s >= MAX_SHADE ? MAX_SHADE : s);
  }
  machine::pc().cpu_cycles(m.vertex_count * SHADE_VERTEX_CYCLES);
}

void project_vertices() {
  EngineBuffer& e = engine_buffer();
  const Mesh& m = e.mesh;
  for (int i = 0; i < m.vertex_count; ++i) {
    int32_t rx = dot(rotation.m[0], m.x[i], m.y[i], m.z[i]) >> 16;
    int32_t ry = dot(rotation.m[1], m.x[i], m.y[i], m.z[i]) >> 16;
    int32_t d = -(dot(rotation.m[2], m.x[i], m.y[i], m.z[i]) >> 16);
    e.depth[i] = int16_t(d);
    // Every vertex lies less than VIEW_DISTANCE from the origin, so w stays positive.
    int32_t w = d + VIEW_DISTANCE;
    e.screen_x[i] = int16_t(rx * FOCAL_SCALE / w + object_x);
    e.screen_y[i] = int16_t(OBJECT_Y - ry * FOCAL_SCALE / w);
  }
  machine::pc().cpu_cycles(m.vertex_count * PROJECT_VERTEX_CYCLES);
}

void sort_faces() {
  EngineBuffer& e = engine_buffer();
  const Mesh& m = e.mesh;
  for (int s = 0; s < m.face_count; ++s) {
    const Quad& face = m.faces[e.face_order[s]];
    int32_t key = 0;
    for (uint16_t v : face.vertex) key += e.depth[v];
    e.face_key[s] = int16_t(key);
  }
  // Insertion sort from the previous frame's order, which is nearly right already: few entries
  // move. Only a strictly greater key moves up, so equal keys keep their order.
  uint64_t moves = 0;
  for (int s = 1; s < m.face_count; ++s) {
    int16_t key = e.face_key[s];
    uint16_t face = e.face_order[s];
    int slot = s - 1;
    while (slot >= 0 && e.face_key[slot] > key) {
      e.face_key[slot + 1] = e.face_key[slot];
      e.face_order[slot + 1] = e.face_order[slot];
      --slot;
      ++moves;
    }
    e.face_key[slot + 1] = key;
    e.face_order[slot + 1] = face;
  }
  machine::pc().cpu_cycles(m.face_count * (FACE_KEY_CYCLES + SORT_SLOT_CYCLES) + moves * SORT_MOVE_CYCLES);
}

}  // namespace show
