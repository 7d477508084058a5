/*
 * Ends the show by giving back its memory block, timer and music before the process ends;
 * undo_services alone returns to its caller.
 */
#include "show/control/exits.h"

#include "show/control/music.h"
#include "show/control/timer_service.h"
#include "show/program/bios_calls.h"
#include "show/program/fatal_exit.h"
#include "show/xms/xms_store.h"

namespace show {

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

void undo_services() {
  // Each service is checked separately, so this also works when only one has started.
  if (timer_installed()) restore_timer();
  if (music_started()) stop_music();
}

}  // namespace show
