/*
 * Brings up memory, module, player, music and timer in an order the steps depend on. The keyboard
 * service is in place only around sound_setup and init_music.
 */
#include "show/control/start_up.h"

#include "show/control/exits.h"
#include "show/control/music.h"
#include "show/control/timer_service.h"
#include "show/display/frame_streams.h"
#include "show/program/dos_calls.h"
#include "show/program/fatal_exit.h"
#include "show/program/memory_map.h"
#include "show/program/tick_count.h"
#include "show/setup/keyboard_service.h"
#include "show/setup/sound_setup.h"
#include "show/xms/xms_store.h"

namespace show {

void start_show() {
  set_exit_cleanup(undo_services);
  dos::resize(PSP_SEGMENT, PROGRAM_PARAGRAPHS);
  uint16_t module_segment = load_whole_file(MODULE_FILE_NAME);
  install_keyboard();
  SoundSettings settings = sound_setup();
  init_music(settings);
  restore_keyboard();
  load_music(module_segment, loaded_file_paragraphs());
  xms_load_stream(NIBBLE_STREAM_FILE);
  // Comes before install_timer, because the player agrees to share the timer only once it is
  // started.
  start_music();
  tick_count.set(0);
  timer_divisor = TIMER_DIVISOR_70HZ;
  install_timer();
}

}  // namespace show
