// Ctrl-C, SIGTERM and SIGHUP during a headless run: the run ends at the next retrace as if its
// time were up, so that the files being written are closed properly rather than cut off. A
// second signal ends the program at once.
#pragma once

namespace host {

void catch_stop_signals();
// The signal that asked the run to stop, or 0.
int stop_signal_received();

}  // namespace host
