// The page has no video encoder (FFmpeg's libraries are not built for WebAssembly): the show's
// session finds every video file refused, as it would an unwritable path. Browsers record a tab
// themselves.
#include "host/media/video_encoder.h"

namespace host {

VideoEncoder::~VideoEncoder() = default;

bool VideoEncoder::open(const std::string&, const VideoFormat&, std::string& error) {
  error = "video files cannot be written in the browser";
  error_ = error;
  return false;
}

bool VideoEncoder::picture(const machine::Frame&, int64_t) { return false; }
bool VideoEncoder::repeat(int64_t) { return false; }
bool VideoEncoder::sound(const int16_t*, size_t) { return false; }

bool VideoEncoder::finish(std::string& error) {
  error = error_;
  return error_.empty();
}

double VideoEncoder::seconds_of_sound() const { return 0; }

}  // namespace host
