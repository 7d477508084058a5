#include "show/scenes/3d/object_scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine_fixture.h"
#include "machine/bios.h"
#include "machine/keyboard.h"
#include "machine/vga.h"
#include "show/assets/pictures.h"
#include "show/control/timer_service.h"
#include "show/display/vga_primitives.h"
#include "show/program/tick_count.h"
#include "show/scenes/3d/object_palette.h"
#include "show/scenes/3d/rasteriser.h"
#include "show/scenes/3d/transform.h"

namespace show {
namespace {

constexpr machine::FarPtr SCREEN{0xA000, 0};
constexpr uint8_t ESCAPE_MAKE = 0x01;
constexpr uint8_t ESCAPE_BREAK = 0x81;
constexpr uint8_t A_MAKE = 0x1E;
constexpr uint8_t A_BREAK = 0x9E;

class ObjectSceneTest : public testing::EngineTest {
 protected:
  ObjectSceneTest() {
    object_index = 0;
    tick_count.set(-100);
  }
  ~ObjectSceneTest() override { object_index = 0; }

  void type(std::initializer_list<uint8_t> scancodes) {
    for (uint8_t code : scancodes) machine_.keyboard->send(code);
    machine_.run_for(20 * machine::MILLISECOND);
  }
  std::vector<uint8_t> screen() {
    std::vector<uint8_t> pixels(PICTURE_BYTES);
    machine_.pc.copy_out(pixels.data(), SCREEN, pixels.size());
    return pixels;
  }
  struct FramePosition {
    uint8_t ax, ay, az;
    int16_t column;
  };
  // The first object drawn by the scene's own code at these angles and columns over the
  // background picture, frame after frame (the face order carries over, as in the scene); the
  // last frame.
  std::vector<uint8_t> reference_frames(std::initializer_list<FramePosition> frames) {
    object_index = 0;
    start_object_scene();
    for (const FramePosition& f : frames) {
      angle_x = f.ax;
      angle_y = f.ay;
      angle_z = f.az;
      object_x = f.column;
      std::memcpy(work_buffer(), background_picture().pixels, PICTURE_BYTES);
      draw_object();
    }
    return std::vector<uint8_t>(work_buffer(), work_buffer() + PICTURE_BYTES);
  }
  uint8_t dac(int entry, int channel) { return machine_.vga->dac()[entry * 3 + channel]; }
};

TEST_F(ObjectSceneTest, PaletteHoldsTwoShadeRampsAndTheBackgroundColours) {
  upload_object_palette();
  struct Case {
    int entry;
    uint8_t red, green, blue;
  };
  for (Case c : {
           Case{0, 17, 5, 16},    // shade 0: ramp entry 128, which the background's index 0 shows
           Case{31, 27, 17, 31},  // SHADE_CURVE[31] = 21: entry 149
           Case{63, 59, 59, 61},  // the ramp's last entry, 191
           Case{64, 16, 17, 5},   // the even ramp: channels rotated
           Case{64 + 31, 31, 27, 17},
           Case{127, 61, 59, 59},
           Case{128, 17, 5, 16},  // the stored palette beyond
           Case{191, 59, 59, 61},
           Case{241, 22, 9, 23},
           Case{245, 30, 26, 39},
       }) {
    EXPECT_EQ(dac(c.entry, 0), c.red) << c.entry;
    EXPECT_EQ(dac(c.entry, 1), c.green) << c.entry;
    EXPECT_EQ(dac(c.entry, 2), c.blue) << c.entry;
  }
  // Each face ramp runs from dark to light.
  for (int s = 1; s < 64; ++s) {
    EXPECT_GE(dac(s, 0) + dac(s, 1) + dac(s, 2), dac(s - 1, 0) + dac(s - 1, 1) + dac(s - 1, 2)) << s;
    EXPECT_GE(dac(64 + s, 0) + dac(64 + s, 1) + dac(64 + s, 2), dac(63 + s, 0) + dac(63 + s, 1) + dac(63 + s, 2));
  }
}

TEST_F(ObjectSceneTest, BackgroundIsCopiedWholeIntoTheFrameAndTheFrameToTheScreen) {
  clear_frame(0x55);
  copy_background();
  EXPECT_EQ(std::memcmp(work_buffer(), background_picture().pixels, PICTURE_BYTES), 0);
  work_buffer()[0] = 7;
  work_buffer()[PICTURE_BYTES - 1] = 9;
  set_video_mode(MODE_CHAINED256);
  present_frame();
  std::vector<uint8_t> shown = screen();
  EXPECT_EQ(std::memcmp(shown.data(), work_buffer(), PICTURE_BYTES), 0);
}

TEST_F(ObjectSceneTest, EscapeWaitingBeforeTheSceneEndsItAfterTheFirstFrame) {
  type({ESCAPE_MAKE, ESCAPE_BREAK});
  run_object_scene();
  // The first frame is drawn at angles 0 and column −120, before the clock is read; the angles
  // and the column are then taken from the clock.
  std::vector<uint8_t> shown = screen();
  EXPECT_EQ(object_index, 0);
  EXPECT_EQ(angle_x, uint8_t(-100));
  EXPECT_EQ(angle_y, uint8_t(-100 + 16));
  EXPECT_EQ(angle_z, uint8_t(-100 + 80));
  EXPECT_EQ(object_x, -100);
  EXPECT_EQ(machine_.vga->mode(), machine::Vga::Mode::Chained256);
  EXPECT_TRUE(shown == reference_frames({{0, 0, 0, -120}}));
  EXPECT_FALSE(shown == reference_frames({{0, 0, 0, -100}}));
}

TEST_F(ObjectSceneTest, OtherKeysAreReadAndDropped) {
  type({A_MAKE, A_BREAK, ESCAPE_MAKE, ESCAPE_BREAK});
  run_object_scene();
  EXPECT_FALSE(machine_.bios->key_waiting());
  std::vector<uint8_t> shown = screen();
  EXPECT_TRUE(shown == reference_frames({{0, 0, 0, -120}, {156, 172, 236, -100}}));
}

TEST_F(ObjectSceneTest, HeldShiftAndCtrlTiltAboutAllThreeAxes) {
  machine_.pc.write8(testing::BIOS_SHIFT_FLAGS, 0x07);
  type({ESCAPE_MAKE, ESCAPE_BREAK});
  machine_.pc.write8(testing::BIOS_SHIFT_FLAGS, 0x07);
  run_object_scene();
  EXPECT_EQ(angle_x, uint8_t(-100 + 4));
  EXPECT_EQ(angle_y, uint8_t(-100 + 16 + 4));
  EXPECT_EQ(angle_z, uint8_t(-100 + 80 + 4));
}

TEST_F(ObjectSceneTest, ObjectChangesWhenTheClockReachesTheEndColumn) {
  tick_count.set(430);
  type({ESCAPE_MAKE, ESCAPE_BREAK});
  run_object_scene();
  EXPECT_EQ(object_index, 1);
  EXPECT_EQ(tick_count.get(), OBJECT_START_TICK);
  EXPECT_EQ(object_x, 430);     // the new object's first frame is drawn where the old one left
  EXPECT_EQ(mesh().x[16], 20);  // the ring's second profile point
}

TEST_F(ObjectSceneTest, RunsThreeObjectsAcrossTheScreenOnTheTimersClock) {
  install_timer();
  tick_count.set(-100);
  machine::Time start = machine_.pc.now();
  run_object_scene();
  double seconds = machine::to_seconds(machine_.pc.now() - start);
  restore_timer();
  // 530 + 540 + 540 ticks at 70.11 a second.
  EXPECT_NEAR(seconds, 1610 / 70.11, 0.2);
  EXPECT_EQ(object_index, 0);
  EXPECT_EQ(mesh().x[16], 10);  // the goblet was the last object built
  testing::save_frame_png(machine_, "scene_last_frame");
}

}  // namespace
}  // namespace show
