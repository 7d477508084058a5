#include "show/control/music.h"

namespace show {

namespace {
bool started = false;
}

bool music_started() { return started; }

void stop_music() { started = false; }

}  // namespace show
