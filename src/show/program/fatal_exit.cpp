/*
 * Ends the program on an error while keeping a readable reason for the host. The reason and the
 * cleanup hook are file-level state: the hook is set beforehand, and the reason outlives the ended
 * process until forget_failure clears it.
 */
#include "show/program/fatal_exit.h"

#include <cstdio>

#include "show/program/bios_calls.h"
#include "show/program/dos_calls.h"

namespace show {

namespace {
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
ExitCleanup exit_cleanup = nullptr;
std::string failure;

// The message as a line: without its line end and the spaces that centre it on screen.
std::string as_line(const char* message) {
  std::string line = message;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  // A message of nothing but spaces is already empty here, so the search finds nothing and "" is
  // returned.
  size_t first = line.find_first_not_of(' ');
  return first == std::string::npos ? "" : line.substr(first);
}
}  // namespace

void set_exit_cleanup(ExitCleanup cleanup) { exit_cleanup = cleanup; }

const std::string& failure_reason() { return failure; }
void forget_failure() { failure.clear(); }
void name_failure(const std::string& reason) {
  // The first reason wins, so a specific one named earlier is not replaced by fatal_exit's general
  // one.
  if (failure.empty()) failure = reason;
}

void print_hex16(uint16_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) dos::put_char(HEX_DIGITS[(value >> shift) & 0xF]);
}

void print_message(const char* text) { dos::print(text); }

void end_process() { dos::terminate(0); }

void fatal_exit(const char* message, std::optional<uint8_t> error_code) {
  std::string line = message ? as_line(message) : "";
  if (error_code) {
    char code[8];
    snprintf(code, sizeof code, "%02X", unsigned(*error_code));
    line += (line.empty() ? "error code " : " (error code ") + std::string(code) + (line.empty() ? "" : ")");
  }
  // Recorded before the cleanup and the exit, because end_process does not return.
  name_failure(line.empty() ? "an error without a message" : line);
  if (exit_cleanup) exit_cleanup();
  // The mode change comes before the printing, since setting a mode clears the screen.
  set_video_mode(MODE_TEXT);
  if (error_code) print_hex16(*error_code);
  if (message) print_message(message);
  end_process();
}

}  // namespace show
