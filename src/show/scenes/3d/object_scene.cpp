#include "show/scenes/3d/object_scene.h"

#include "machine/pc.h"
#include "show/display/vga_primitives.h"
#include "show/program/tick_count.h"
#include "show/scenes/3d/mesh.h"
#include "show/scenes/3d/models.h"
#include "show/scenes/3d/object_palette.h"
#include "show/scenes/3d/rasteriser.h"
#include "show/scenes/3d/transform.h"

namespace show {

int object_index = 0;

namespace {

constexpr machine::FarPtr BIOS_SHIFT_FLAGS{0x0040, 0x0017};
enum ShiftFlag : uint8_t { RIGHT_SHIFT = 0x01, LEFT_SHIFT = 0x02, CTRL = 0x04 };
constexpr uint8_t TILT_STEP = 4;  // 5.625 degrees while a key is held

constexpr uint8_t BIOS_KEYBOARD = 0x16;
constexpr uint16_t READ_KEY = 0x0000;
constexpr uint16_t KEY_WAITING = 0x0100;
constexpr uint8_t ESCAPE = 0x1B;

constexpr int32_t ANGLE_Y_LEAD = 16;
constexpr int32_t ANGLE_Z_LEAD = 80;

void build_object() {
  build_lathe_mesh(object_index);
  compute_vertex_normals();
}

// The angles follow the clock, not the previous frame: a held key tilts, it does not spin.
void tilt_by_held_keys() {
  uint8_t flags = machine::pc().read8(BIOS_SHIFT_FLAGS);
  if (flags & RIGHT_SHIFT) angle_x = uint8_t(angle_x + TILT_STEP);
  if (flags & LEFT_SHIFT) angle_y = uint8_t(angle_y + TILT_STEP);
  if (flags & CTRL) angle_z = uint8_t(angle_z + TILT_STEP);
}

// Reads a waiting key, if any; every key but Escape is dropped.
bool escape_pressed() {
  machine::Registers r;
  r.ax = KEY_WAITING;
  machine::pc().interrupt(BIOS_KEYBOARD, r);
  if (r.zero) return false;
  r = machine::Registers{};
  r.ax = READ_KEY;
  machine::pc().interrupt(BIOS_KEYBOARD, r);
  return r.al() == ESCAPE;
}

}  // namespace

void start_object_scene() {
  build_object();
  EngineBuffer& engine = engine_buffer();
  for (int slot = 0; slot < FACE_COUNT; ++slot) engine.face_order[slot] = uint16_t(slot);
  set_video_mode(MODE_CHAINED256);
  upload_object_palette();
  angle_x = angle_y = angle_z = 0;
  object_x = FIRST_FRAME_OBJECT_X;
}

void draw_object() {
  build_rotation();
  shade_vertices();
  project_vertices();
  sort_faces();
  draw_faces();
}

void draw_object_frame() {
  copy_background();
  draw_object();
  present_frame();
}

bool advance_object_scene() {
  int32_t t = tick_count.get();
  angle_x = uint8_t(t);
  angle_y = uint8_t(t + ANGLE_Y_LEAD);
  angle_z = uint8_t(t + ANGLE_Z_LEAD);
  object_x = int16_t(tick_count.get());
  if (object_x >= OBJECT_END_X) {
    // The next object starts where this one left off for one frame, then from the left edge.
    tick_count.set(OBJECT_START_TICK);
    if (++object_index == OBJECT_COUNT) {
      object_index = 0;
      return false;
    }
    build_object();
  }
  tilt_by_held_keys();
  return true;
}

void run_object_scene() {
  start_object_scene();
  do {
    draw_object_frame();
  } while (advance_object_scene() && !escape_pressed());
}

}  // namespace show
