#include "show/scenes/3d/models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine_fixture.h"

namespace show {
namespace {

using ModelsTest = testing::EngineTest;

double normal_length(const Mesh& m, int v) {
  return std::sqrt(double(m.normal_x[v]) * m.normal_x[v] + double(m.normal_y[v]) * m.normal_y[v] +
                   double(m.normal_z[v]) * m.normal_z[v]);
}

TEST_F(ModelsTest, LatheTurnsTheProfileIntoRingsOfSixteenVertices) {
  build_lathe_mesh(0);
  const Mesh& m = mesh();
  EXPECT_EQ(m.vertex_count, 256);
  EXPECT_EQ(m.face_count, 240);
  // Profile point 1 at angle 0, and a quarter turn later, where SIN_TABLE[64] is 65,535 and
  // fx_mul(30, 65,535) gives 29.
  EXPECT_EQ((std::array{m.x[16], m.y[16], m.z[16]}), (std::array<int16_t, 3>{30, 0, 70}));
  EXPECT_EQ((std::array{m.x[20], m.y[20], m.z[20]}), (std::array<int16_t, 3>{0, 29, 70}));
  // Half a turn: COS_TABLE[128] is exactly −65,536.
  EXPECT_EQ((std::array{m.x[24], m.y[24], m.z[24]}), (std::array<int16_t, 3>{-30, 0, 70}));
  // A profile point of radius 0 gives sixteen coincident vertices.
  for (int j = 0; j < 16; ++j) {
    EXPECT_EQ(m.x[240 + j], 0);
    EXPECT_EQ(m.y[240 + j], 0);
    EXPECT_EQ(m.z[240 + j], -70);
  }
}

TEST_F(ModelsTest, FacesJoinEachRingToTheNextWithTheLastStepWrappingAround) {
  build_lathe_mesh(1);
  const Mesh& m = mesh();
  struct Case {
    int face;
    std::array<uint16_t, 4> corners;
  };
  for (Case c : {Case{0, {0, 1, 17, 16}},
                 {15, {15, 0, 16, 31}},
                 {16 * 7 + 3, {115, 116, 132, 131}},
                 {239, {239, 224, 240, 255}}}) {
    const Quad& q = m.faces[c.face];
    EXPECT_EQ((std::array{q.vertex[0], q.vertex[1], q.vertex[2], q.vertex[3]}), c.corners) << "face " << c.face;
  }
}

TEST_F(ModelsTest, VertexNormalsHaveLength256AndPointAwayFromTheSurface) {
  for (int object = 0; object < OBJECT_COUNT; ++object) {
    build_lathe_mesh(object);
    compute_vertex_normals();
    const Mesh& m = mesh();
    // Objects 0 and 2 close in a point at profile point 15: every face there is degenerate.
    int last_ring = object == 1 ? 16 : 15;
    for (int v = 0; v < last_ring * 16; ++v) EXPECT_NEAR(normal_length(m, v), 256, 2) << object << "/" << v;
    for (int v = last_ring * 16; v < 256; ++v) {
      EXPECT_EQ(m.normal_x[v], 0);
      EXPECT_EQ(m.normal_y[v], 0);
      EXPECT_EQ(m.normal_z[v], 0);
    }
  }
  // The ring's outermost point (radius 60, height 0) faces outwards along its radius; its top
  // (radius 40, height 30) faces along the axis.
  build_lathe_mesh(1);
  compute_vertex_normals();
  const Mesh& m = mesh();
  EXPECT_GE(std::abs(m.normal_x[8 * 16]), 250);
  EXPECT_LE(std::abs(m.normal_z[8 * 16]), 10);
  EXPECT_GE(std::abs(m.normal_z[4 * 16]), 250);
  // A quarter turn round the axis turns the normal with it.
  EXPECT_LE(std::abs(m.normal_x[8 * 16 + 4]), 10);
  EXPECT_GE(std::abs(m.normal_y[8 * 16 + 4]), 250);
}

TEST_F(ModelsTest, RebuildingReplacesThePreviousObject) {
  build_lathe_mesh(2);
  compute_vertex_normals();
  build_lathe_mesh(0);
  compute_vertex_normals();
  const Mesh zero = mesh();
  build_lathe_mesh(0);
  compute_vertex_normals();
  EXPECT_EQ(std::memcmp(&zero, &mesh(), sizeof(Mesh)), 0);
}

TEST_F(ModelsTest, AnUnknownObjectIsRefused) {
  EXPECT_THROW(build_lathe_mesh(3), std::out_of_range);
  EXPECT_THROW(build_lathe_mesh(-1), std::out_of_range);
}

}  // namespace
}  // namespace show
