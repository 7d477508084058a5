// Which kind of video file a name asks for: FFmpeg-free, so that every front end can check a
// name before anything is recorded.
#include <algorithm>
#include <cctype>

#include "host/media/video_encoder.h"

namespace host {

namespace {

std::string lower_case(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::optional<VideoContainer> video_container_for(const std::string& path) {
  std::string name = lower_case(path);
  if (ends_with(name, ".mp4")) return VideoContainer::Mp4;
  if (ends_with(name, ".mkv")) return VideoContainer::Matroska;
  return std::nullopt;
}

}  // namespace host
