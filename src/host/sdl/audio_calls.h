// SDL's audio calls for the live sound path, from the SDL library loaded when first asked for.
// A headless render then never loads SDL, whose start-up (some fifty libraries) takes longer than
// a short module's whole render; a program that is linked with SDL gets the copy it already has.
#pragma once

#include <SDL.h>

#include <string>

namespace host {

struct SdlAudioCalls {
  decltype(&SDL_SetHint) set_hint;
  decltype(&SDL_InitSubSystem) init_subsystem;
  decltype(&SDL_OpenAudioDevice) open_audio_device;
  decltype(&SDL_PauseAudioDevice) pause_audio_device;
  decltype(&SDL_CloseAudioDevice) close_audio_device;
  decltype(&SDL_Delay) delay;
  decltype(&SDL_GetError) get_error;
};

// The calls, or nullptr when the library cannot be loaded, with the reason in `why`.
const SdlAudioCalls* sdl_audio_calls(std::string& why);

}  // namespace host
