// The engine's frames at fixed clock readings, hashed: any change to the arithmetic, the order of
// the faces or the rasteriser shows here. The frames are drawn over an empty (index 0) background
// so that the hash does not depend on the background picture. Set KORVADIN_3D_PNG_DIR to look at
// them.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <numeric>

#include "engine_fixture.h"
#include "show/scenes/3d/models.h"
#include "show/scenes/3d/object_palette.h"
#include "show/scenes/3d/rasteriser.h"
#include "show/scenes/3d/transform.h"

namespace show {
namespace {

using GoldenFramesTest = testing::EngineTest;

struct GoldenFrame {
  int object;
  int32_t tick;       // the clock reading the angles and the column come from
  uint8_t tilt_keys;  // bit 0 right Shift, bit 1 left Shift, bit 2 Ctrl
};

// Each object's pass from left to right, as the scene would draw it at these readings.
constexpr GoldenFrame FRAMES[] = {
    {0, -100, 0}, {0, -30, 0}, {0, 40, 0},  {0, 100, 7}, {0, 160, 0}, {0, 220, 1}, {0, 300, 0}, {0, 429, 0},
    {1, -110, 0}, {1, 0, 0},   {1, 64, 2},  {1, 128, 0}, {1, 180, 4}, {1, 250, 0}, {1, 380, 0}, {2, -110, 0},
    {2, 30, 0},   {2, 96, 0},  {2, 150, 3}, {2, 210, 0}, {2, 270, 0}, {2, 400, 0},
};

// Recorded once the figure tests passed and the frames, looked at, showed the three solids right.
constexpr uint64_t EXPECTED_HASH = 0xf8d91869ad46dcc6;

TEST_F(GoldenFramesTest, FramesAtFixedClockReadingsMatchTheRecordedHash) {
  upload_object_palette();
  std::iota(std::begin(engine_buffer().face_order), std::end(engine_buffer().face_order), uint16_t(0));
  int built = -1;
  uint64_t hash = testing::fnv1a(nullptr, 0);
  int number = 0;
  for (const GoldenFrame& f : FRAMES) {
    if (f.object != built) {
      build_lathe_mesh(f.object);
      compute_vertex_normals();
      built = f.object;
    }
    angle_x = uint8_t(f.tick + ((f.tilt_keys & 1) ? 4 : 0));
    angle_y = uint8_t(f.tick + 16 + ((f.tilt_keys & 2) ? 4 : 0));
    angle_z = uint8_t(f.tick + 80 + ((f.tilt_keys & 4) ? 4 : 0));
    object_x = int16_t(f.tick);
    clear_frame(0);
    build_rotation();
    shade_vertices();
    project_vertices();
    sort_faces();
    draw_faces();
    hash = testing::fnv1a(work_buffer(), 64000, hash);
    char name[32];
    std::snprintf(name, sizeof name, "golden_%02d", number++);
    testing::save_frame_png(machine_, name);
  }
  EXPECT_EQ(hash, EXPECTED_HASH) << std::hex << "0x" << hash;
}

}  // namespace
}  // namespace show
