#include "show/program/fatal_exit.h"

#include "show/program/bios_calls.h"
#include "show/program/dos_calls.h"

namespace show {

namespace {
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
ExitCleanup exit_cleanup = nullptr;
}  // namespace

void set_exit_cleanup(ExitCleanup cleanup) { exit_cleanup = cleanup; }

void print_hex16(uint16_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) dos::put_char(HEX_DIGITS[(value >> shift) & 0xF]);
}

void print_message(const char* text) { dos::print(text); }

void end_process() { dos::terminate(0); }

void fatal_exit(const char* message, std::optional<uint8_t> error_code) {
  if (exit_cleanup) exit_cleanup();
  set_video_mode(MODE_TEXT);
  if (error_code) print_hex16(*error_code);
  if (message) print_message(message);
  end_process();
}

}  // namespace show
