#include "show/scenes/3d/rasteriser.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "engine_fixture.h"

namespace show {
namespace {

constexpr uint8_t UNTOUCHED = 0xEE;

class RasteriserTest : public testing::EngineTest {
 protected:
  RasteriserTest() { clear_frame(UNTOUCHED); }

  static ScanPolygon polygon(std::initializer_list<ScanVertex> vertices) {
    ScanPolygon p{};
    p.count = int(vertices.size());
    int i = 0;
    for (const ScanVertex& v : vertices) p.vertex[i++] = v;
    return p;
  }
  // Columns of row y that were drawn.
  std::vector<int> drawn_columns(int y) {
    std::vector<int> columns;
    for (int x = 0; x < 320; ++x)
      if (pixel(x, y) != UNTOUCHED) columns.push_back(x);
    return columns;
  }
  int drawn_rows() {
    int rows = 0;
    for (int y = 0; y < 200; ++y) rows += !drawn_columns(y).empty();
    return rows;
  }
};

TEST_F(RasteriserTest, SpanOfOnePixelGetsTheLeftColour) {
  fill_span(5, 100, 100, 40, 90);
  EXPECT_EQ(pixel(100, 5), 40);
  EXPECT_EQ(drawn_columns(5), std::vector<int>{100});
}

TEST_F(RasteriserTest, SpanClippedOnTheLeftContinuesItsGradient) {
  // Step 5,120 / 20 = 256: column 0 gets 20 as if columns −10..−1 had been drawn.
  fill_span(50, -10, 9, 10, 30);
  for (int x = 0; x <= 9; ++x) EXPECT_EQ(pixel(x, 50), 20 + x) << x;
  EXPECT_EQ(drawn_columns(50).size(), 10u);
  EXPECT_TRUE(drawn_columns(49).empty());  // nothing spilled into the row above
}

TEST_F(RasteriserTest, SpanClippedOnTheRightKeepsTheFullSpansGradient) {
  // 40 pixels from colour 10 to 50: step 256, so column 319 gets 29.
  fill_span(60, 300, 339, 10, 50);
  for (int x = 300; x <= 319; ++x) EXPECT_EQ(pixel(x, 60), 10 + (x - 300)) << x;
  EXPECT_EQ(drawn_columns(60).size(), 20u);
  EXPECT_TRUE(drawn_columns(61).empty());
}

TEST_F(RasteriserTest, SpanGradientStopsOneStepShortInEightPointEight) {
  struct Case {
    int16_t xl, xr;
    uint8_t cl, cr;
    std::vector<uint8_t> colours;
  };
  const Case cases[] = {
      {10, 13, 100, 50, {100, 87, 75, 62}},  // step −3,200: bits 8..15 of 25,600, 22,400, ...
      {0, 2, 0, 1, {0, 0, 0}},               // step 85
      {7, 11, 3, 8, {3, 4, 5, 6, 7}},        // step 256: the last pixel falls one short of 8
      {20, 21, 126, 64, {126, 95}},          // step −7,936
  };
  int16_t y = 10;
  for (const Case& c : cases) {
    fill_span(y, c.xl, c.xr, c.cl, c.cr);
    for (size_t i = 0; i < c.colours.size(); ++i) EXPECT_EQ(pixel(c.xl + int(i), y), c.colours[i]) << c.xl << " " << i;
    EXPECT_EQ(drawn_columns(y).size(), c.colours.size());
    ++y;
  }
}

TEST_F(RasteriserTest, SpansWhollyOffScreenDrawNothing) {
  fill_span(70, -40, -1, 5, 9);
  fill_span(70, 320, 400, 5, 9);
  fill_span(70, -1000, -900, 5, 9);
  EXPECT_TRUE(drawn_columns(70).empty());
  EXPECT_TRUE(drawn_columns(69).empty());
  EXPECT_TRUE(drawn_columns(71).empty());
}

TEST_F(RasteriserTest, PolygonTouchingTheLastRowFromAboveIsDrawn) {
  fill_polygon(polygon({{10, 190, 5}, {20, 190, 5}, {20, 199, 5}, {10, 199, 5}}));
  for (int y = 190; y <= 199; ++y) {
    std::vector<int> expected;
    for (int x = 10; x <= 20; ++x) expected.push_back(x);
    EXPECT_EQ(drawn_columns(y), expected) << y;
  }
  EXPECT_EQ(drawn_rows(), 10);
}

TEST_F(RasteriserTest, PolygonsReachingOnlyTheFirstOrLastRowAreNotDrawnAtAll) {
  fill_polygon(polygon({{10, 199, 5}, {20, 199, 5}, {20, 230, 5}, {10, 230, 5}}));
  fill_polygon(polygon({{10, -20, 5}, {20, -20, 5}, {20, 0, 5}, {10, 0, 5}}));
  EXPECT_EQ(drawn_rows(), 0);
}

TEST_F(RasteriserTest, TriangleClippedAtTheTopAndBottomFillsRowsZeroTo199) {
  fill_polygon(polygon({{100, -5, 20}, {150, 10, 20}, {60, 250, 20}}));
  EXPECT_EQ(drawn_rows(), 200);
  EXPECT_FALSE(drawn_columns(0).empty());
  EXPECT_FALSE(drawn_columns(199).empty());
  // The edges run on past the screen into their tables: the downward edge to table A, the upward
  // one (written from row 0 after the clip) to table B, both ending at the bottom vertex.
  const EdgeTables& tables = engine_buffer().edges;
  EXPECT_EQ(tables.a[250].column, 60);
  EXPECT_EQ(tables.b[250].column, 60);
  EXPECT_EQ(tables.a[10].column, 150);
  // Row 0 of the edge from (100, −5) down to (60, 250), advanced by five steps: 99.2.
  EXPECT_EQ(tables.b[0].column, 99);
}

TEST_F(RasteriserTest, EdgesBeyondTheTablesStopAtTheirLastRow) {
  fill_polygon(polygon({{100, 150, 9}, {120, 150, 9}, {300, 900, 9}}));
  EXPECT_EQ(drawn_rows(), 50);
  const EdgeTables& tables = engine_buffer().edges;
  EXPECT_EQ(tables.a[499].polygon, tables.current_polygon);
}

TEST_F(RasteriserTest, ColoursRunDownTheEdgesAndAcrossTheSpans) {
  // Left edge 10 → 60 over rows 0..100, right edge 20 → 70: row 50 runs from 35 towards 45.
  fill_polygon(polygon({{0, 0, 10}, {100, 0, 20}, {100, 100, 70}, {0, 100, 60}}));
  EXPECT_EQ(pixel(0, 50), 35);
  // Step 2,560 / 101 = 25: column 50 gets bits 8..15 of 35 × 256 + 50 × 25.
  EXPECT_EQ(pixel(50, 50), 39);
  EXPECT_EQ(drawn_columns(50).size(), 101u);
}

TEST_F(RasteriserTest, PolygonWiderThanTheScreenIsClippedLeftAndRight) {
  fill_polygon(polygon({{-300, 20, 1}, {600, 20, 1}, {600, 40, 1}, {-300, 40, 1}}));
  for (int y = 20; y <= 40; ++y) EXPECT_EQ(drawn_columns(y).size(), 320u) << y;
  EXPECT_EQ(drawn_rows(), 21);
}

TEST_F(RasteriserTest, RowsNoEdgeOfThePolygonReachedAreLeftAlone) {
  fill_polygon(polygon({{10, 40, 3}, {200, 40, 3}, {200, 60, 3}, {10, 60, 3}}));
  clear_frame(UNTOUCHED);
  // All on row 50: no edge writes the tables, whose row 50 still holds the polygon above.
  fill_polygon(polygon({{30, 50, 9}, {90, 50, 9}, {150, 50, 9}, {60, 50, 9}}));
  EXPECT_EQ(drawn_rows(), 0);
}

TEST_F(RasteriserTest, VertexCountOutsideOneToNineIsRefused) {
  EXPECT_THROW(fill_polygon(ScanPolygon{0, {}}), std::out_of_range);
  EXPECT_THROW(fill_polygon(ScanPolygon{10, {}}), std::out_of_range);
  EXPECT_EQ(drawn_rows(), 0);
}

TEST_F(RasteriserTest, FartherFacesAreDrawnFirstAndCoveredByNearerOnes) {
  EngineBuffer& e = engine_buffer();
  e.mesh.face_count = 2;
  e.mesh.faces[0] = Quad{{0, 1, 2, 3}};  // even: colours from 64
  e.mesh.faces[1] = Quad{{4, 5, 6, 7}};  // odd: colours from 1
  const int16_t corners[8][2] = {{10, 10}, {60, 10}, {60, 60}, {10, 60}, {40, 40}, {90, 40}, {90, 90}, {40, 90}};
  for (int v = 0; v < 8; ++v) {
    e.screen_x[v] = corners[v][0];
    e.screen_y[v] = corners[v][1];
    e.shade[v] = 20;
  }
  e.face_order[0] = 1;  // nearest
  e.face_order[1] = 0;
  draw_faces();
  EXPECT_EQ(pixel(50, 50), 21);
  EXPECT_EQ(pixel(20, 20), 84);
  e.face_order[0] = 0;
  e.face_order[1] = 1;
  draw_faces();
  EXPECT_EQ(pixel(50, 50), 84);
  EXPECT_EQ(pixel(80, 80), 21);
}

}  // namespace
}  // namespace show
