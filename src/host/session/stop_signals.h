// Ctrl-C, SIGTERM and SIGHUP: the handler only notes the signal, and the program stops at its
// next look (korvadin-play within a few milliseconds, a headless show at the next retrace as if
// its time were up), so the files being written are finished rather than cut off and the
// terminal is put back.
#pragma once

namespace host {

// Installs the handlers; a signal the program was started with ignored stays ignored (a
// background job of a script keeps ignoring Ctrl-C).
void catch_stop_signals();
// The signal that asked the program to stop, or 0.
int stop_signal();
// What the program exits with after `signal`, as shells report a program ended by it.
inline int exit_status_after(int signal) { return 128 + signal; }

}  // namespace host
