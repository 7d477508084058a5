/*
 * Keeps the latest of three stop signals in an atomic that ordinary code polls, so the handler
 * does a single store.
 */
#include "host/stop_signals.h"

#include <atomic>
#include <csignal>

namespace host {

namespace {

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

void note_signal(int signal_number) { received = signal_number; }

}  // namespace

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = note_signal;
  action.sa_flags = SA_RESETHAND;  // the next one is not caught
  sigemptyset(&action.sa_mask);
  // The reset is per signal: after a Ctrl-C, a first SIGTERM is still noted.
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

int stop_signal_received() { return received; }

}  // namespace host
