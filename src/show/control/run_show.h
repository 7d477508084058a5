// The program's entry: start-up, the fixed timeline of scenes, and shutdown. Only the front ends
// call it; the rest of the program and its tests start from start_up.h.
#pragma once

namespace show {

// Never returns: the process ends through DOS.
[[noreturn]] void run_show();

}  // namespace show
