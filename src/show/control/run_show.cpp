/*
 * Runs the scenes in one fixed order on the services that start_show sets up, then repeats the
 * middle of the clip until Escape. The nibble stream is already loaded by start-up; the clip is
 * loaded here, after xms_free_block.
 */
#include "show/control/run_show.h"

#include "show/control/exits.h"
#include "show/control/start_up.h"
#include "show/display/frame_streams.h"
#include "show/display/vga_primitives.h"
#include "show/program/bios_calls.h"
#include "show/program/fatal_exit.h"
#include "show/program/tick_count.h"
#include "show/scenes/3d/object_scene.h"
#include "show/scenes/fractal_scene.h"
#include "show/scenes/title_sequence.h"
#include "show/xms/xms_store.h"

namespace show {

namespace {
constexpr uint16_t PAUSE_BEFORE_OBJECTS_RETRACES = 70;
constexpr int32_t OBJECT_SCENE_START_TICK = -100;
constexpr uint8_t ESCAPE_CHARACTER = 0x1B;
std::function<void()> last_clip_listener;
}  // namespace

void on_last_clip_pass(std::function<void()> listener) { last_clip_listener = std::move(listener); }

void run_show() {
  forget_failure();
  start_show();

  if (!show_title_sequence()) right_shift_exit();
  play_nibble_stream();
  run_fractal_scene();
  xms_free_block();
  xms_load_stream(CLIP_STREAM_FILE);
  // play_clip sets the row height and palette but not the mode, so one mode set here serves all
  // the clip parts.
  set_video_mode(MODE_CHAINED256);
  play_clip(CLIP_LATE_PART);
  play_clip(CLIP_EARLY_PART);
  wait_retraces(PAUSE_BEFORE_OBJECTS_RETRACES);
  // From -100, at about 70 ticks a second, the count reaches 0 after roughly 1.4 seconds.
  tick_count.set(OBJECT_SCENE_START_TICK);
  run_object_scene();
  // The middle of the clip until Escape; the keyboard is looked at between passes, one key each.
  for (;;) {
    play_clip(CLIP_MIDDLE_PART);
    if (last_clip_listener) last_clip_listener();
    if (key_waiting() && uint8_t(read_key()) == ESCAPE_CHARACTER) shutdown();
  }
}

}  // namespace show
