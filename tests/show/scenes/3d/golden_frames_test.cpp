// The scene's frames as its own per-frame code draws them along a run of clock readings, hashed
// with its palette: any change to the scene's steps or constants (angles, speed, objects,
// colours), to the arithmetic, to the order of the faces or to the rasteriser shows here. The
// object is drawn over an empty (index 0) background so that the hash does not depend on the
// background picture. Set KORVADIN_3D_PNG_DIR to look at the frames.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

#include "engine_fixture.h"
#include "machine/vga.h"
#include "show/assets/pictures.h"
#include "show/program/tick_count.h"
#include "show/scenes/3d/object_scene.h"

namespace show {
namespace {

using GoldenFramesTest = testing::EngineTest;

struct Step {
  int32_t ticks;      // clock ticks since the previous frame
  uint8_t held_keys;  // the BIOS shift flags: bit 0 right Shift, bit 1 left Shift, bit 2 Ctrl
};

// Each object's pass from left to right, with the Shift and Ctrl keys held now and then. The
// clock starts at −100, as the show starts the scene. When an object reaches column 430 the scene
// changes to the next one, draws it once where the last one left off and sets the clock back to −110.
constexpr Step STEPS[] = {
    {0, 0}, {70, 0},  {70, 0}, {60, 7}, {60, 0}, {60, 1}, {80, 0},  {129, 0}, {1, 0},  // the first to 430
    {0, 0}, {110, 0}, {64, 2}, {64, 0}, {52, 4}, {70, 0}, {130, 0}, {60, 0},           // the second to 440
    {0, 0}, {140, 0}, {66, 0}, {54, 3}, {60, 0}, {60, 0}, {130, 0},                    // the third to 400
};
// From 400 to the end column: the third object has crossed and the scene ends.
constexpr int32_t TICKS_TO_THE_LAST_END = 40;

// Recorded once the figure tests passed and the frames, looked at, showed the three solids right.
constexpr uint64_t EXPECTED_HASH = 0x00457b967e672698;

TEST_F(GoldenFramesTest, SceneFramesAlongTheClockMatchTheRecordedHash) {
  object_index = 0;
  tick_count.set(-100);
  start_object_scene();
  const auto& palette = machine_.vga->dac();
  uint64_t hash = testing::fnv1a(palette.data(), palette.size());
  int number = 0;
  auto draw = [&] {
    clear_frame(0);
    draw_object();
    hash = testing::fnv1a(work_buffer(), PICTURE_BYTES, hash);
    char name[32];
    std::snprintf(name, sizeof name, "golden_%02d", number++);
    testing::save_frame_png(machine_, name);
  };
  draw();  // the first frame, before the clock is read
  for (Step step : STEPS) {
    tick_count.set(tick_count.get() + step.ticks);
    machine_.pc.write8(testing::BIOS_SHIFT_FLAGS, step.held_keys);
    ASSERT_TRUE(advance_object_scene()) << "frame " << number;
    draw();
  }
  tick_count.set(tick_count.get() + TICKS_TO_THE_LAST_END);
  EXPECT_FALSE(advance_object_scene());
  EXPECT_EQ(object_index, 0);
  EXPECT_EQ(hash, EXPECTED_HASH) << std::hex << "0x" << hash;
}

}  // namespace
}  // namespace show
