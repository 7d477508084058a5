// The resampler of the platform a program is built for: SDL's audio-stream filter in the native
// programs, the browser build's own interpolator in the web page.
#pragma once

#include "machine/resampler.h"

namespace host {

machine::ResamplerFactory platform_resamplers();

}  // namespace host
