#include "host/show/live_recording.h"

#include <cstdio>
#include <filesystem>

namespace host {

LiveRecording::LiveRecording(const ShowOptions& options)
    : width_(options.video_width), height_(options.video_height), first_path_(options.video_path) {}

std::string first_free_video_name() {
  char name[32];
  for (int number = 0;; ++number) {
    snprintf(name, sizeof name, "korvadin-%03d.mp4", number);
    std::error_code error;
    if (!std::filesystem::exists(name, error)) return name;
  }
}

void LiveRecording::start(const std::string& path, const machine::Machine& pc) {
  auto recorder = std::make_unique<VideoRecorder>();
  std::string error;
  if (!recorder->start(path, width_, height_, pc, error)) {
    fprintf(stderr, "korvadin: %s\n", error.c_str());
    failed_ = true;
    return;
  }
  fprintf(stderr, "korvadin: recording %s (Ctrl+F5 stops)\n", path.c_str());
  running_ = std::move(recorder);
}

void LiveRecording::stop() {
  running_->end();
  fprintf(stderr, "korvadin: recording stopped, %s\n", running_->path().c_str());
  stopped_.push_back(std::move(running_));
}

void LiveRecording::retrace(const machine::Machine& pc, bool toggle) {
  if (first_path_) {
    start(*first_path_, pc);
    first_path_.reset();
  }
  if (toggle) {
    if (running_)
      stop();
    else
      start(first_free_video_name(), pc);
  }
  if (!running_) return;
  running_->retrace(pc);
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
  for (auto& recorder : stopped_) {
    std::string error;
    if (!recorder->finish(error)) {
      fprintf(stderr, "korvadin: %s\n", error.c_str());
      failed_ = true;
    }
  }
  stopped_.clear();
  return !failed_;
}

}  // namespace host
