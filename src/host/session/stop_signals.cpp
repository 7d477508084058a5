#include "host/session/stop_signals.h"

#include <signal.h>

#include <initializer_list>

namespace host {

namespace {

volatile sig_atomic_t caught = 0;

void note_signal(int signal) { caught = signal; }

}  // namespace

void catch_stop_signals() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait for a key or for the audio device returns at once.
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
  }
}

int stop_signal() { return caught; }

}  // namespace host
