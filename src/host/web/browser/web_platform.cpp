// What the native programs take from SDL and libpng, the web build does on its own.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cerrno>
#include <cstring>

#include "host/audio/platform_resamplers.h"
#include "host/media/png_writer.h"
#include "host/web/cubic_resampler.h"

namespace host {

machine::ResamplerFactory platform_resamplers() { return cubic_resamplers(); }

bool write_png(const std::string& path, const machine::Frame& frame, std::string* error) {
  errno = 0;
  if (stbi_write_png(path.c_str(), frame.width, frame.height, 3, frame.rgb.data(), frame.width * 3)) return true;
  if (error) *error = errno ? strerror(errno) : "cannot write the file";
  return false;
}

}  // namespace host
