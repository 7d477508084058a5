// Ctrl-C, SIGTERM and SIGHUP while korvadin-play runs: the handler only notes the signal, and
// the player stops at its next look (within a few milliseconds), puts the terminal back and
// exits with 128 + the signal's number, as shells report a program ended by it.
#pragma once

namespace host {

// Installs the handlers; a signal the program was started with ignored stays ignored (a
// background job of a script keeps ignoring Ctrl-C).
void catch_stop_signals();
// The signal that asked the program to stop, or 0.
int stop_signal();
// What the program exits with after `signal`.
inline int exit_status_after(int signal) { return 128 + signal; }

}  // namespace host
