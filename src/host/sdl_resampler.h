// SDL2's audio stream as the virtual PC's resampler.
#pragma once

#include "machine/resampler.h"

namespace host {

machine::ResamplerFactory sdl_resamplers();

}  // namespace host
