#include "host/sdl/window_manager.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

namespace host {

bool has_window_manager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem != SDL_SYSWM_X11) return true;  // Wayland and the rest: the compositor is one
  // SDL loaded Xlib itself; its calls are taken from that copy rather than linked.
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return true;
  auto intern_atom = reinterpret_cast<decltype(&XInternAtom)>(dlsym(xlib, "XInternAtom"));
  auto get_property = reinterpret_cast<decltype(&XGetWindowProperty)>(dlsym(xlib, "XGetWindowProperty"));
  auto free_data = reinterpret_cast<decltype(&XFree)>(dlsym(xlib, "XFree"));
  auto root_window = reinterpret_cast<decltype(&XDefaultRootWindow)>(dlsym(xlib, "XDefaultRootWindow"));
  bool found = true;
  if (intern_atom && get_property && free_data && root_window) {
    // A window manager that follows the desktop conventions names itself on the root window.
    Display* display = info.info.x11.display;
    Atom check = intern_atom(display, "_NET_SUPPORTING_WM_CHECK", True);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    found = check != None &&
            get_property(display, root_window(display), check, 0, 1, False, AnyPropertyType, &type, &format, &items,
                         &left, &data) == Success &&
            items > 0;
    if (data) free_data(data);
  }
  dlclose(xlib);
  return found;
#else
  return true;
#endif
}

}  // namespace host
