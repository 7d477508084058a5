// The fractal scene on the virtual PC: what the steps draw into the bitmap and the planes, how
// many points a tick holds, and the whole scene with shots of it.
#include "show/scenes/fractal_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "host/media/png_writer.h"
#include "machine/machine.h"
#include "machine/vga.h"
#include "show/control/timer_service.h"
#include "show/display/vga_primitives.h"
#include "show/program/memory_map.h"
#include "show/program/tick_count.h"
#include "show/scenes/fractal_shapes.h"

namespace show {
namespace {

constexpr int SCENE_STEPS = 13 * (64 + 30);

// A machine with the show's 70 Hz timer service counting tick_count, and the scene's state as it
// is when the program starts.
class FractalSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::bind_pc(&machine_.pc);
    fractal_state = FractalState{};
    timer_divisor = TIMER_DIVISOR_70HZ;
    install_timer();
  }
  void TearDown() override {
    set_timer_hook(nullptr);
    restore_timer();
    machine::bind_pc(nullptr);
  }

  // Pixels set in the bitmap, as (column, row).
  std::set<std::pair<int, int>> bitmap_pixels() {
    std::set<std::pair<int, int>> pixels;
    const uint8_t* bitmap = work_buffer();
    for (int row = 0; row < BITMAP_ROWS; ++row)
      for (int column = 0; column < BITMAP_ROW_BYTES * 8; ++column)
        if (bitmap[row * BITMAP_ROW_BYTES + column / 8] & (0x80 >> (column % 8))) pixels.insert({column, row});
    return pixels;
  }

  uint8_t plane_byte(int plane, uint16_t offset) {
    machine_.pc.out16(0x3CE, uint16_t(0x04 | (plane << 8)));  // Graphics Controller read map select
    return machine_.pc.read8({0xA000, offset});
  }

  machine::Machine machine_;
};

TEST_F(FractalSceneTest, AllZeroShapeDrawsOnlyTheOriginPixel) {
  fractal_state.current_shape = SHAPES[0];
  clear_bitmap();
  plot_points();
  plot_points();
  EXPECT_EQ(bitmap_pixels(), (std::set<std::pair<int, int>>{{160, 50}}));
  EXPECT_EQ(fractal_state.fractal_point, FractalPoint{});
}

TEST_F(FractalSceneTest, PointsOutsideTheBitmapAreLeftOut) {
  struct Case {
    const char* where;
    int32_t x, y;
  };
  // Column = (x >> 12) + 160 and row = (y >> 11) + 50, both modulo 65,536.
  for (Case c : {Case{"right of column 319", 160 << 12, 0}, Case{"left of column 0", -161 << 12, 0},
                 Case{"below row 399", 0, 350 << 11}, Case{"above row 0", 0, -51 << 11}}) {
    IfsShape fixed_point{0, {}, {0, 0, 0, 0, c.x, c.y}};
    fractal_state.current_shape = fixed_point;
    std::fill_n(work_buffer(), WORK_BUFFER_BYTES, 0);
    plot_points();
    EXPECT_TRUE(bitmap_pixels().empty()) << c.where;
    EXPECT_EQ(std::count(work_buffer(), work_buffer() + WORK_BUFFER_BYTES, 0), WORK_BUFFER_BYTES) << c.where;
  }
  // The last column and row still land.
  fractal_state.current_shape = IfsShape{0, {}, {0, 0, 0, 0, 159 << 12, 349 << 11}};
  plot_points();
  EXPECT_EQ(bitmap_pixels(), (std::set<std::pair<int, int>>{{319, 399}}));
}

TEST_F(FractalSceneTest, OneStepDrawsThousandsOfPointsAtTheDefaultSpeed) {
  fractal_state.current_shape = SHAPES[1];
  plot_points();  // ends on a tick, so the next step has a whole tick
  FractalRng before = fractal_state.fractal_rng;
  plot_points();
  int points = 0;
  for (FractalRng replay = before;
       replay.s1 != fractal_state.fractal_rng.s1 || replay.s2 != fractal_state.fractal_rng.s2; replay.next_byte())
    ++points;
  // 66 MHz / 70.11 ticks per second / POINT_CYCLES.
  EXPECT_NEAR(points, 66'000'000 / 70.11 / POINT_CYCLES, 2);
  EXPECT_EQ(tick_count.get(), 1);
}

TEST_F(FractalSceneTest, StepsGoToPlanes1230AndOnAndLeaveTheOthers) {
  set_video_mode(MODE_PLANAR16);
  std::vector<int> planes_written;
  for (int step = 0; step < 6; ++step) {
    clear_bitmap();
    work_buffer()[step] = 0xFF;  // byte `step` of row 0 marks the step
    show_bitmap();
    for (int plane = 0; plane < 4; ++plane)
      if (plane_byte(plane, uint16_t(step)) == 0xFF) planes_written.push_back(plane);
  }
  EXPECT_EQ(planes_written, (std::vector<int>{1, 2, 3, 0, 1, 2}));
  // Each plane holds its own step's picture: plane 1 was overwritten by step 4, plane 0 kept step 3.
  EXPECT_EQ(plane_byte(1, 0), 0x00);
  EXPECT_EQ(plane_byte(1, 4), 0xFF);
  EXPECT_EQ(plane_byte(0, 3), 0xFF);
}

TEST_F(FractalSceneTest, BitmapRowsLandAt40BytesPerScreenRow) {
  set_video_mode(MODE_PLANAR16);
  clear_bitmap();
  uint8_t* bitmap = work_buffer();
  bitmap[0] = 0x80;                            // column 0, row 0
  bitmap[399 * BITMAP_ROW_BYTES + 39] = 0x01;  // column 319, row 399
  bitmap[5 * BITMAP_ROW_BYTES + 40] = 0xFF;    // columns 320..327 are never shown
  show_bitmap();                               // plane 1
  EXPECT_EQ(plane_byte(1, 0), 0x80);
  EXPECT_EQ(plane_byte(1, 399 * 40 + 39), 0x01);
  EXPECT_EQ(plane_byte(1, 6 * 40), 0x00);       // where a 41st byte of row 5 would go
  EXPECT_EQ(plane_byte(1, 5 * 64 + 40), 0x00);  // where a straight 64-byte-row copy would put it
}

TEST_F(FractalSceneTest, FirstMorphEndsAtThresholdRoundedDown) {
  fractal_state.current_shape = SHAPES[0];
  morph_to_shape(1);
  EXPECT_EQ(fractal_state.current_shape.p, 192);
  EXPECT_EQ(fractal_state.current_shape.map1.a, 51584);
  EXPECT_EQ(fractal_state.shape_step.map1.a, 51634 >> 6);
}

// The whole scene, with shots at a few moments written as PNG files for a look.
constexpr int STEPS_PER_MORPH = 64 + 30;
struct Shot {
  int tick;
  enum class Kind { FilledShape, Morphing, End } kind;
};
std::vector<Shot> shot_ticks() {
  std::vector<Shot> shots;
  for (int k = 1; k <= 12; ++k) shots.push_back({k * STEPS_PER_MORPH - 1, Shot::Kind::FilledShape});
  for (int tick : {4 * STEPS_PER_MORPH + 6, 9 * STEPS_PER_MORPH + 4, 10 * STEPS_PER_MORPH + 5})
    shots.push_back({tick, Shot::Kind::Morphing});
  shots.push_back({SCENE_STEPS - 1, Shot::Kind::End});
  return shots;
}

struct SceneRecord {
  int ticks = 0;
  std::vector<Shot> wanted;
  std::map<int, machine::Frame> shots;
};
SceneRecord* record = nullptr;
machine::Vga* recorded_vga = nullptr;

void record_tick() {
  ++record->ticks;
  for (const Shot& shot : record->wanted)
    if (record->ticks == shot.tick) record->shots[shot.tick] = recorded_vga->scan_out();
}

std::array<uint8_t, 3> expand(const Rgb6& rgb) {
  std::array<uint8_t, 3> out{};
  for (size_t i = 0; i < 3; ++i) out[i] = uint8_t((rgb[i] << 2) | (rgb[i] >> 4));
  return out;
}

// Pixels of a frame per brightness level (number of lit planes); -1 counts foreign colours.
std::map<int, int> pixels_per_level(const machine::Frame& frame) {
  std::map<int, int> counts;
  for (size_t i = 0; i < frame.rgb.size(); i += 3) {
    std::array<uint8_t, 3> rgb{frame.rgb[i], frame.rgb[i + 1], frame.rgb[i + 2]};
    int level = -1;
    for (int l = 0; l < LIT_PLANE_LEVELS; ++l)
      if (rgb == expand(BRIGHTNESS_BY_LIT_PLANES[size_t(l)])) level = l;
    ++counts[level];
  }
  return counts;
}

TEST_F(FractalSceneTest, WholeSceneTakesAbout1222TicksAndShowsShapesWithTrails) {
  SceneRecord scene;
  scene.wanted = shot_ticks();
  record = &scene;
  recorded_vga = machine_.vga.get();
  set_timer_hook(record_tick);
  machine::Time start = machine_.pc.now();
  run_fractal_scene();
  double seconds = machine::to_seconds(machine_.pc.now() - start);
  set_timer_hook(nullptr);

  EXPECT_GE(scene.ticks, SCENE_STEPS);
  EXPECT_LE(scene.ticks, SCENE_STEPS + 1);
  EXPECT_NEAR(seconds, SCENE_STEPS / 70.11, 0.05);
  EXPECT_EQ(fractal_state.current_shape, SHAPES[LAST_SHAPE]);

  // The mode it leaves: planar, 400 rows, the palette at DAC 0..7 and 10h..17h.
  EXPECT_EQ(machine_.vga->mode(), machine::Vga::Mode::Planar16);
  EXPECT_EQ(machine_.vga->crtc(0x09), 0x00);
  for (int colour = 0; colour < FRACTAL_COLOURS; ++colour) {
    int entry = colour < 8 ? colour : 0x10 + colour - 8;
    for (size_t i = 0; i < 3; ++i)
      EXPECT_EQ(machine_.vga->dac()[size_t(entry * 3) + i], FRACTAL_PALETTE[size_t(colour)][i]) << colour;
  }

  std::filesystem::path out_dir = std::filesystem::path(KORVADIN_BINARY_DIR) / "test_output" / "fractal";
  std::filesystem::create_directories(out_dir);
  ASSERT_EQ(scene.shots.size(), scene.wanted.size());
  for (const Shot& shot : scene.wanted) {
    const machine::Frame& frame = scene.shots.at(shot.tick);
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 400);
    std::string error;
    std::string name = "tick_" + std::to_string(shot.tick) + ".png";
    EXPECT_TRUE(host::write_png((out_dir / name).string(), frame, &error)) << error;
    std::map<int, int> levels = pixels_per_level(frame);
    EXPECT_EQ(levels.count(-1), 0u) << "colours outside the palette at tick " << shot.tick;
    int lit = 320 * 400 - levels[0];
    switch (shot.kind) {
      case Shot::Kind::FilledShape:
        // A shape of its own, thousands of pixels, still filling in: all five levels on screen.
        EXPECT_GT(lit, 1500) << shot.tick;
        for (int level = 1; level < LIT_PLANE_LEVELS; ++level) EXPECT_GT(levels[level], 0) << shot.tick;
        break;
      case Shot::Kind::Morphing:
        // The shape moves from step to step: most lit pixels were lit by fewer than four steps.
        EXPECT_GT(lit, 500) << shot.tick;
        EXPECT_GT(levels[1] + levels[2] + levels[3], levels[4]) << shot.tick;
        break;
      case Shot::Kind::End: {
        // Shrunk back into the point at column 160, row 50, lit in all four planes.
        EXPECT_LT(lit, 100);
        size_t origin = (size_t(50) * 320 + 160) * 3;
        std::array<uint8_t, 3> rgb{frame.rgb[origin], frame.rgb[origin + 1], frame.rgb[origin + 2]};
        EXPECT_EQ(rgb, expand(BRIGHTNESS_BY_LIT_PLANES[4]));
        break;
      }
    }
  }
  record = nullptr;
}

}  // namespace
}  // namespace show
