// The orderly ways out of the show besides fatal_exit.
#pragma once

namespace show {

// Right Shift during the title pictures: release the stream block, stop the timer and the
// music, text mode, end without a message.
[[noreturn]] void right_shift_exit();
// After Escape in the final clip loop: undo everything in order and print the end message.
[[noreturn]] void shutdown();

}  // namespace show
