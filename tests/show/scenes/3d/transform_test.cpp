#include "show/scenes/3d/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "engine_fixture.h"
#include "show/scenes/3d/models.h"

namespace show {
namespace {

class TransformTest : public testing::EngineTest {
 protected:
  void set_angles(uint8_t x, uint8_t y, uint8_t z) {
    angle_x = x;
    angle_y = y;
    angle_z = z;
  }
  void set_normal(int v, int16_t x, int16_t y, int16_t z) {
    mesh().normal_x[v] = x;
    mesh().normal_y[v] = y;
    mesh().normal_z[v] = z;
  }
};

TEST_F(TransformTest, AllAnglesZeroGiveExactlyTheIdentity) {
  set_angles(0, 0, 0);
  build_rotation();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(rotation.m[r][c], r == c ? 65536 : 0) << r << "," << c;
}

TEST_F(TransformTest, RotationIsRxRyRzWithinTheFixedPointRounding) {
  for (auto [ax, ay, az] : {std::array<int, 3>{1, 0, 0},
                            {0, 37, 0},
                            {0, 0, 200},
                            {20, 36, 100},
                            {133, 7, 250},
                            {64, 64, 64},
                            {255, 128, 3}}) {
    set_angles(uint8_t(ax), uint8_t(ay), uint8_t(az));
    build_rotation();
    auto angle = [](int a) { return 2 * M_PI * a / 256; };
    double sa = std::sin(angle(ax)), ca = std::cos(angle(ax));
    double sb = std::sin(angle(ay)), cb = std::cos(angle(ay));
    double sc = std::sin(angle(az)), cc = std::cos(angle(az));
    double rx[3][3] = {{1, 0, 0}, {0, ca, sa}, {0, -sa, ca}};
    double ry[3][3] = {{cb, 0, -sb}, {0, 1, 0}, {sb, 0, cb}};
    double rz[3][3] = {{cc, sc, 0}, {-sc, cc, 0}, {0, 0, 1}};
    double rxy[3][3] = {}, product[3][3] = {};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) rxy[r][c] += rx[r][k] * ry[k][c];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) product[r][c] += rxy[r][k] * rz[k][c];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(rotation.m[r][c], product[r][c] * 65536, 12) << ax << " " << ay << " " << az << " m" << r << c;
  }
}

TEST_F(TransformTest, RotationKeepsEachStepsRounding) {
  // Angles 32, 32, 32: sin and cos are both 46,341. Each product rounds down on its own, so
  // m[1][0] is fx_mul(−46341, 46341) + fx_mul(fx_mul(46341, 46341), 46341) = −32768 + 23169
  // while m[1][1] is 32767 + 23169.
  set_angles(32, 32, 32);
  build_rotation();
  EXPECT_EQ(rotation.m[0][0], 32767);
  EXPECT_EQ(rotation.m[0][2], -46341);
  EXPECT_EQ(rotation.m[1][0], -32768 + 23169);
  EXPECT_EQ(rotation.m[1][1], 32767 + 23169);
  EXPECT_EQ(rotation.m[2][1], -32768 + 23169);
}

TEST_F(TransformTest, ProjectionDividesByDepthPlusTheViewDistanceTruncating) {
  build_lathe_mesh(0);
  set_angles(0, 0, 0);
  build_rotation();
  object_x = 50;
  project_vertices();
  const EngineBuffer& e = engine_buffer();
  struct Case {
    int vertex;
    int16_t depth, column, row;
  };
  for (Case c : {
           Case{16, -70, 50 + 128, 100},      // (30, 0, 70): w = 30
           Case{20, -70, 50, 100 - 123},      // (0, 29, 70): 3,712 / 30
           Case{18, -70, 50 + 89, 100 - 89},  // (21, 21, 70)
           Case{26, -70, 50 - 93, 100 + 93},  // (−22, −22, 70): −2,816 / 30 truncates to −93
           Case{128, 10, 50 + 17, 100},       // (15, 0, −10): w = 110
       }) {
    EXPECT_EQ(e.depth[c.vertex], c.depth) << c.vertex;
    EXPECT_EQ(e.screen_x[c.vertex], c.column) << c.vertex;
    EXPECT_EQ(e.screen_y[c.vertex], c.row) << c.vertex;
  }
  // The column is a 16-bit sum and wraps.
  object_x = 32767;
  project_vertices();
  EXPECT_EQ(e.screen_x[16], int16_t(32767 + 128 - 65536));
}

TEST_F(TransformTest, ShadeIsTheNormalsDepthScaledAndClamped) {
  build_lathe_mesh(0);
  set_angles(0, 0, 0);
  build_rotation();
  struct Case {
    int16_t nx, ny, nz;
    uint8_t shade;
  };
  const Case cases[] = {
      {0, 0, -256, 62},
      {0, 0, 256, 62},
      {256, 0, 0, 0},
      {0, 256, 0, 0},
      {0, 0, 0, 0},
      {0, 0, -100, 25},
      {0, 0, 100, 25},
      // The shifts round towards minus infinity, so the two sides of a nearly edge-on face differ.
      {0, 0, -3, 0},
      {0, 0, 3, 1},
      {0, 0, -251, 62},
      {0, 0, -248, 62},
      {0, 0, -247, 61},
  };
  for (size_t i = 0; i < std::size(cases); ++i) set_normal(int(i), cases[i].nx, cases[i].ny, cases[i].nz);
  shade_vertices();
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(engine_buffer().shade[i], cases[i].shade) << cases[i].nx << " " << cases[i].ny << " " << cases[i].nz;
  // Lighting follows the rotated normal: turning a quarter about x brings y's normal to the viewer.
  set_angles(64, 0, 0);
  build_rotation();
  shade_vertices();
  EXPECT_EQ(engine_buffer().shade[3], 62);
  EXPECT_EQ(engine_buffer().shade[0], 0);
}

class SortTest : public TransformTest {
 protected:
  SortTest() {
    build_lathe_mesh(0);
    std::iota(std::begin(engine_buffer().face_order), std::end(engine_buffer().face_order), uint16_t(0));
  }
  // Every vertex of a face has the face's depth; with face f using ring k = f / 16, set whole rings.
  void set_ring_depth(int ring, int16_t depth) {
    for (int j = 0; j < 16; ++j) engine_buffer().depth[ring * 16 + j] = depth;
  }
  std::vector<uint16_t> order() {
    return std::vector<uint16_t>(std::begin(engine_buffer().face_order), std::end(engine_buffer().face_order));
  }
};

TEST_F(SortTest, NearestFaceFirstAndEqualKeysKeepTheirOrder) {
  for (int ring = 0; ring < 16; ++ring) set_ring_depth(ring, int16_t(-ring * 10));
  sort_faces();
  // Band k's key is −(20k + 20(k + 1)); the farthest band (0) ends last, each band's faces in
  // ascending face number, as they started.
  std::vector<uint16_t> expected;
  for (int band = 14; band >= 0; --band)
    for (int j = 0; j < 16; ++j) expected.push_back(uint16_t(band * 16 + j));
  EXPECT_EQ(order(), expected);
  for (int s = 1; s < 240; ++s) EXPECT_LE(engine_buffer().face_key[s - 1], engine_buffer().face_key[s]);
}

TEST_F(SortTest, StartsFromThePreviousFramesOrder) {
  std::vector<uint16_t> reversed(240);
  for (int s = 0; s < 240; ++s) reversed[s] = engine_buffer().face_order[s] = uint16_t(239 - s);
  // All keys equal: nothing moves, whatever the face numbers.
  sort_faces();
  EXPECT_EQ(order(), reversed);
  // One band moves nearer: its faces go to the front, still in their previous (reversed) order.
  set_ring_depth(5, -50);
  set_ring_depth(6, -50);
  sort_faces();
  std::vector<uint16_t> result = order();
  for (int s = 0; s < 16; ++s) EXPECT_EQ(result[s], 16 * 5 + 15 - s) << s;
  // Faces of bands 4 and 6 share one ring at −50 (key −100) and keep their reversed order next.
  for (int s = 16; s < 48; ++s) EXPECT_EQ(result[s], s < 32 ? 16 * 6 + 31 - s : 16 * 4 + 47 - s) << s;
}

TEST_F(SortTest, KeysAreSixteenBitSums) {
  for (int ring = 0; ring < 16; ++ring) set_ring_depth(ring, 0);
  // Band 0's four corners sum to 40,000, which wraps to −25,536: it sorts nearest.
  set_ring_depth(0, 10000);
  set_ring_depth(1, 10000);
  sort_faces();
  EXPECT_EQ(engine_buffer().face_key[0], int16_t(40000 - 65536));
  EXPECT_EQ(engine_buffer().face_order[0], 0);
}

}  // namespace
}  // namespace show
