/*
 * Loads the SDL library with dlopen on the first call and fills one shared table of function
 * pointers; the caller gets nullptr if the library or one of the calls is missing.
 */
#include "host/sdl/audio_calls.h"

#include <dlfcn.h>

namespace host {

namespace {

constexpr const char* LIBRARY = "libSDL2-2.0.so.0";

template <typename Call>
bool find(void* library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

}  // namespace

const SdlAudioCalls* sdl_audio_calls(std::string& why) {
  static SdlAudioCalls calls{};
  static std::string failure;
  // The initialiser of a static runs once, even with several threads calling, so a failed load is
  // remembered and its reason given again without another try.
  static const bool loaded = [] {
    // The handle is not closed, as the pointers in the table need the library to stay loaded.
    void* library = dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* error = dlerror();
      failure = error ? error : std::string("cannot load ") + LIBRARY;
      return false;
    }
    const bool found = find(library, "SDL_SetHint", calls.set_hint) &&
                       find(library, "SDL_InitSubSystem", calls.init_subsystem) &&
                       find(library, "SDL_OpenAudioDevice", calls.open_audio_device) &&
                       find(library, "SDL_PauseAudioDevice", calls.pause_audio_device) &&
                       find(library, "SDL_CloseAudioDevice", calls.close_audio_device) &&
                       find(library, "SDL_Delay", calls.delay) && find(library, "SDL_GetError", calls.get_error);
    if (!found) failure = std::string(LIBRARY) + " lacks an audio call";
    return found;
  }();
  if (!loaded) why = failure;
  return loaded ? &calls : nullptr;
}

}  // namespace host
