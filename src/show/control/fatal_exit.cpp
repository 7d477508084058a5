/*
 * Prints through DOS and ends the process; fatal_exit first stops whichever services are running
 * and sets text mode, so its output comes after the mode change.
 */
#include "show/control/fatal_exit.h"

#include "show/control/dos_calls.h"
#include "show/control/interrupt_services.h"
#include "show/control/music.h"
#include "show/display/vga_primitives.h"

namespace show {

namespace {
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
}

void print_hex16(uint16_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) dos::put_char(HEX_DIGITS[(value >> shift) & 0xF]);
}

void print_message(const char* text) { dos::print(text); }

void end_process() { dos::terminate(0); }

void fatal_exit(const char* message, std::optional<uint8_t> error_code) {
  if (timer_installed()) restore_timer();
  if (music_started()) stop_music();
  set_video_mode(MODE_TEXT);
  // Tests presence, not value: code 0 still prints, as 0000, and 0xA2 prints as 00A2.
  if (error_code) print_hex16(*error_code);
  if (message) print_message(message);
  end_process();
}

}  // namespace show
