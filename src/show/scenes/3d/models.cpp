#include "show/scenes/3d/models.h"

#include <stdexcept>

#include "machine/pc.h"
#include "show/scenes/3d/engine_costs.h"
#include "show/scenes/3d/fixed_point.h"

namespace show {

const std::array<LatheProfile, OBJECT_COUNT> OBJECT_PROFILES{{
    // Two bulbs joined by a narrow waist.
    {{0, 30, 40, 40, 30, 10, 10, 15, 15, 10, 10, 30, 40, 40, 30, 0},
     {70, 70, 60, 50, 40, 30, 20, 10, -10, -20, -30, -40, -50, -60, -70, -70}},
    // A ring: the profile is a closed loop around radius 40, left open between its last and first
    // point because no face joins them.
    {{20, 20, 23, 30, 40, 50, 57, 60, 60, 60, 57, 50, 40, 30, 23, 20},
     {0, 10, 20, 28, 30, 28, 20, 10, 0, -10, -20, -28, -30, -28, -20, -10}},
    // A goblet: bowl, rim, stem and foot.
    {{0, 10, 20, 28, 34, 38, 48, 52, 42, 35, 22, 15, 35, 40, 5, 0},
     {10, 10, 15, 25, 35, 48, 50, 35, 22, 12, 15, 0, -2, -10, -10, -10}},
}};

namespace {

constexpr uint8_t RING_STEP_ANGLE = ANGLE_UNITS / RING_STEPS;  // 16 units, 22.5 degrees
// What a zero length is replaced by, so that a degenerate face or a vertex without a usable
// face divides to nothing instead of by zero.
constexpr int32_t ZERO_LENGTH_STAND_IN = 0x0FFFFFFF;
constexpr int32_t FACE_NORMAL_SCALE = 512;
constexpr int32_t VERTEX_NORMAL_LENGTH = 256;

struct Vector32 {
  int32_t x = 0, y = 0, z = 0;
};

Vector32 position(const Mesh& m, uint16_t v) { return {m.x[v], m.y[v], m.z[v]}; }

int32_t length_or_stand_in(const Vector32& v) {
  uint32_t squared = uint32_t(v.x) * uint32_t(v.x) + uint32_t(v.y) * uint32_t(v.y) + uint32_t(v.z) * uint32_t(v.z);
  int32_t length = int32_t(isqrt32(squared));
  return length == 0 ? ZERO_LENGTH_STAND_IN : length;
}

// The face's normal scaled to length 512, from its second, third and fourth corners (the first
// is not used).
Vector32 face_normal(const Mesh& m, const Quad& face) {
  Vector32 p1 = position(m, face.vertex[1]);
  Vector32 p2 = position(m, face.vertex[2]);
  Vector32 p3 = position(m, face.vertex[3]);
  Vector32 a{p1.x - p2.x, p1.y - p2.y, p1.z - p2.z};
  Vector32 b{p3.x - p2.x, p3.y - p2.y, p3.z - p2.z};
  Vector32 n{a.z * b.y - a.y * b.z, a.x * b.z - a.z * b.x, a.y * b.x - a.x * b.y};
  int32_t length = length_or_stand_in(n);
  return {n.x * FACE_NORMAL_SCALE / length, n.y * FACE_NORMAL_SCALE / length, n.z * FACE_NORMAL_SCALE / length};
}

bool uses_vertex(const Quad& face, uint16_t v) {
  for (uint16_t corner : face.vertex)
    if (corner == v) return true;
  return false;
}

}  // namespace

void build_lathe_mesh(int object_index) {
  if (object_index < 0 || object_index >= OBJECT_COUNT) throw std::out_of_range("build_lathe_mesh: no such object");
  const LatheProfile& profile = OBJECT_PROFILES[object_index];
  Mesh& m = mesh();
  for (int k = 0; k < PROFILE_POINTS; ++k) {
    for (int j = 0; j < RING_STEPS; ++j) {
      uint8_t angle = uint8_t(j * RING_STEP_ANGLE);
      int v = k * RING_STEPS + j;
      m.x[v] = int16_t(fx_mul(profile.radius[k], COS_TABLE[angle]));
      m.y[v] = int16_t(fx_mul(profile.radius[k], SIN_TABLE[angle]));
      m.z[v] = profile.height[k];
    }
  }
  for (int k = 0; k < PROFILE_POINTS - 1; ++k) {
    for (int j = 0; j < RING_STEPS; ++j) {
      int next_j = (j + 1) % RING_STEPS;
      m.faces[k * RING_STEPS + j] = Quad{{uint16_t(k * RING_STEPS + j), uint16_t(k * RING_STEPS + next_j),
                                          uint16_t((k + 1) * RING_STEPS + next_j), uint16_t((k + 1) * RING_STEPS + j)}};
    }
  }
  m.vertex_count = VERTEX_COUNT;
  m.face_count = FACE_COUNT;
  machine::pc().cpu_cycles(VERTEX_COUNT * LATHE_VERTEX_CYCLES);
}

void compute_vertex_normals() {
  Mesh& m = mesh();
  uint64_t faces_summed = 0;
  for (uint16_t v = 0; v < m.vertex_count; ++v) {
    Vector32 sum;
    for (int f = 0; f < m.face_count; ++f) {
      if (!uses_vertex(m.faces[f], v)) continue;
      Vector32 n = face_normal(m, m.faces[f]);
      sum.x += n.x;
      sum.y += n.y;
      sum.z += n.z;
      ++faces_summed;
    }
    int32_t length = length_or_stand_in(sum);
    m.normal_x[v] = int16_t(sum.x * VERTEX_NORMAL_LENGTH / length);
    m.normal_y[v] = int16_t(sum.y * VERTEX_NORMAL_LENGTH / length);
    m.normal_z[v] = int16_t(sum.z * VERTEX_NORMAL_LENGTH / length);
  }
  machine::pc().cpu_cycles(uint64_t(m.vertex_count) * m.face_count * MEMBERSHIP_TEST_CYCLES +
                           faces_summed * FACE_NORMAL_CYCLES);
}

}  // namespace show
