#include "show/control/run_show.h"

#include "machine/pc.h"
#include "show/control/dos_calls.h"
#include "show/control/exits.h"
#include "show/control/fatal_exit.h"
#include "show/control/interrupt_services.h"
#include "show/control/memory_map.h"
#include "show/control/music.h"
#include "show/control/tick_count.h"
#include "show/display/frame_streams.h"
#include "show/display/vga_primitives.h"
#include "show/scenes/3d/object_scene.h"
#include "show/scenes/fractal_scene.h"
#include "show/scenes/title_sequence.h"
#include "show/setup/sound_setup.h"
#include "show/xms/xms_store.h"

namespace show {

namespace {

constexpr uint16_t PAUSE_BEFORE_OBJECTS_RETRACES = 70;
constexpr int32_t OBJECT_SCENE_START_TICK = -100;
constexpr uint8_t ESCAPE_CHARACTER = 0x1B;

// BIOS int 16h: whether a key is waiting, and the next key (its character code in the low byte).
bool key_waiting() {
  machine::Registers r;
  r.ax = 0x0100;
  machine::pc().interrupt(0x16, r);
  return !r.zero;
}

uint16_t read_key() {
  machine::Registers r;
  r.ax = 0x0000;
  machine::pc().interrupt(0x16, r);
  return r.ax;
}

}  // namespace

void right_shift_exit() {
  xms_free_block();
  restore_timer();
  stop_music();
  set_video_mode(MODE_TEXT);
  end_process();
}

void shutdown() {
  restore_timer();
  xms_free_block();
  set_video_mode(MODE_TEXT);
  stop_music();
  set_video_mode(MODE_TEXT);
  print_message(END_MESSAGE);
  end_process();
}

void run_show() {
  // Start-up: the module, the sound settings, the player, the first stream, the music.
  dos::resize(PSP_SEGMENT, PROGRAM_PARAGRAPHS);
  uint16_t module_segment = load_whole_file(MODULE_FILE_NAME);
  install_keyboard();
  SoundSettings settings = sound_setup();
  init_music(settings);
  restore_keyboard();
  load_music(module_segment, loaded_file_paragraphs());
  xms_load_stream(NIBBLE_STREAM_FILE);
  start_music();
  tick_count.set(0);
  timer_divisor = TIMER_DIVISOR_70HZ;
  install_timer();

  // The timeline.
  show_title_sequence();
  play_nibble_stream();
  run_fractal_scene();
  xms_free_block();
  xms_load_stream(CLIP_STREAM_FILE);
  set_video_mode(MODE_CHAINED256);
  play_clip(CLIP_LATE_PART);
  play_clip(CLIP_EARLY_PART);
  wait_retraces(PAUSE_BEFORE_OBJECTS_RETRACES);
  tick_count.set(OBJECT_SCENE_START_TICK);
  run_object_scene();
  // The middle of the clip until Escape; the keyboard is looked at between passes, one key each.
  for (;;) {
    play_clip(CLIP_MIDDLE_PART);
    if (key_waiting() && uint8_t(read_key()) == ESCAPE_CHARACTER) shutdown();
  }
}

}  // namespace show
