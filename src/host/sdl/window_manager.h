// Whether a window manager looks after the window. Full screen is a request to one; on an X
// display without any (a bare X server, a kiosk) nobody acts on it, and the window must cover
// the display by itself.
#pragma once

#include <SDL.h>

namespace host {

bool has_window_manager(SDL_Window* window);

}  // namespace host
