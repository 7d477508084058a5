#include "show/control/run_show.h"

#include "show/control/dos_calls.h"
#include "show/control/exits.h"
#include "show/control/fatal_exit.h"
#include "show/control/interrupt_services.h"
#include "show/control/memory_map.h"
#include "show/control/music.h"
#include "show/control/tick_count.h"
#include "show/display/vga_primitives.h"
#include "show/scenes/fractal_scene.h"
#include "show/scenes/title_sequence.h"

namespace show {

void right_shift_exit() {
  restore_timer();
  stop_music();
  set_video_mode(MODE_TEXT);
  end_process();
}

void shutdown() {
  restore_timer();
  set_video_mode(MODE_TEXT);
  stop_music();
  set_video_mode(MODE_TEXT);
  print_message(END_MESSAGE);
  end_process();
}

void run_show() {
  // Start-up.
  dos::resize(PSP_SEGMENT, PROGRAM_PARAGRAPHS);
  load_whole_file(MODULE_FILE_NAME);
  install_keyboard();
  restore_keyboard();
  tick_count.set(0);
  timer_divisor = TIMER_DIVISOR_70HZ;
  install_timer();

  // The timeline.
  show_title_sequence();
  run_fractal_scene();

  shutdown();
}

}  // namespace show
