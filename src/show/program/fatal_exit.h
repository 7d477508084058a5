// The one way out on an error, and the hex printer it shares with the XMS reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace show {

// What must be undone before the program ends on an error (the timer service and the music);
// the program's start-up names it, the parts below it that can fail only call fatal_exit.
using ExitCleanup = void (*)();
void set_exit_cleanup(ExitCleanup cleanup);

// Why the program ended on an error, for the PC that ran it to tell its user: what DOS hands
// back (every way out ends with status 0) says nothing. Empty while none has happened;
// forget_failure() starts a new run.
const std::string& failure_reason();
void forget_failure();
// Names the failure before an error path ends the process; fatal_exit names one from its
// message and error code when none was named before.
void name_failure(const std::string& reason);

// Runs the cleanup, returns to text mode, prints the error code (as "00" and two hex digits) and
// the message, and ends the process.
[[noreturn]] void fatal_exit(const char* message, std::optional<uint8_t> error_code = std::nullopt);
// Four upper-case hex digits through DOS character output.
void print_hex16(uint16_t value);
// Prints a message through DOS function 09h.
void print_message(const char* text);
// Ends the process through DOS function 4Ch.
[[noreturn]] void end_process();

}  // namespace show
