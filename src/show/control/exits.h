// The orderly ways out of the show, and what an error exit undoes.
#pragma once

namespace show {

// 34 spaces, the makers' name, then line feed and carriage return.
constexpr const char* END_MESSAGE = "                                  - Orvik - \n\r";

// Right Shift during the title pictures: release the stream block, stop the timer and the
// music, text mode, end without a message.
[[noreturn]] void right_shift_exit();
// After Escape in the final clip loop: undo everything in order and print the end message.
[[noreturn]] void shutdown();
// What fatal_exit undoes first: the timer service if installed, then the music if started.
void undo_services();

}  // namespace show
