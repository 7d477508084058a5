#include "host/show/live_recording.h"

#include <cstdio>
#include <filesystem>

#include "host/session/session.h"

namespace host {

LiveRecording::LiveRecording(const ShowOptions& options, std::function<bool()> take_toggle)
    : width_(options.video_width),
      height_(options.video_height),
      take_toggle_(std::move(take_toggle)),
      first_path_(options.video_path) {}

std::string first_free_video_name() {
  char name[32];
  for (int number = 0;; ++number) {
    snprintf(name, sizeof name, "korvadin-%03d.mp4", number);
    std::error_code error;
    if (!std::filesystem::exists(name, error)) return name;
  }
}

void LiveRecording::start(Session& session) { panel_ = &session.panel(); }

void LiveRecording::start_file(const std::string& path) {
  auto recording = std::make_unique<VideoOutput>();
  std::string error;
  if (!recording->open(path, width_, height_, *panel_, false, error)) {
    fprintf(stderr, "korvadin: %s\n", error.c_str());
    failed_ = true;
    return;
  }
  fprintf(stderr, "korvadin: recording %s (Ctrl+F5 stops)\n", path.c_str());
  running_ = std::move(recording);
}

void LiveRecording::stop() {
  running_->end_recording();
  fprintf(stderr, "korvadin: recording stopped, %s\n", running_->path().c_str());
  stopped_.push_back(std::move(running_));
}

bool LiveRecording::wants_picture(const machine::FrontPanel::Retrace&) {
  // A recording starts and stops at a retrace, so that its first picture is that retrace's.
  if (first_path_) {
    start_file(*first_path_);
    first_path_.reset();
  }
  if (take_toggle_()) {
    if (running_)
      stop();
    else
      start_file(first_free_video_name());
  }
  return running_ != nullptr;
}

void LiveRecording::picture(const machine::FrontPanel::Retrace& retrace, const Picture& picture) {
  running_->picture(retrace, picture);
  if (running_->failed()) {
    // The encoder has given up, so finishing what it wrote is quick.
    std::string error;
    running_->finish(error);
    fprintf(stderr, "korvadin: %s\n", error.c_str());
    failed_ = true;
    running_.reset();
  }
}

void LiveRecording::sound(const std::vector<int16_t>& frames) {
  if (running_) running_->sound(frames);
}

bool LiveRecording::finish() {
  if (running_) stop();
  for (auto& recording : stopped_) {
    std::string error;
    if (!recording->finish(error)) {
      fprintf(stderr, "korvadin: %s\n", error.c_str());
      failed_ = true;
    }
  }
  stopped_.clear();
  return !failed_;
}

}  // namespace host
