// The program's entry: start-up, the fixed timeline of scenes, and shutdown. Only the front ends
// call it; the rest of the program and its tests start from start_up.h.
#pragma once

#include <functional>

namespace show {

// Never returns: the process ends through DOS.
[[noreturn]] void run_show();

// Called after each pass of the last clip, which repeats until Escape: the show's end for a
// viewer, and where a run with nobody watching stops.
void on_last_clip_pass(std::function<void()> listener);

}  // namespace show
