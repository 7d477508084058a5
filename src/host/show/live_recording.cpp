/*
 * Each retrace goes through wants_picture(), which opens or closes files and answers whether one
 * is running; pictures and sound that follow go to that one file. start() has to come before the
 * first retrace, since opening a file dereferences the panel it stores. A stopped recording moves
 * to a list, and finish() collects its result later. The failure flag is never cleared, so one bad
 * file makes the whole run report failure.
 */
#include "host/show/live_recording.h"

#include <cstdio>
#include <filesystem>

#include "host/session/first_free_name.h"
#include "host/session/session.h"

namespace host {

LiveRecording::LiveRecording(const ShowOptions& options, std::function<bool()> take_toggle)
    : width_(options.video_width),
      height_(options.video_height),
      take_toggle_(std::move(take_toggle)),
      first_path_(options.video_path) {}

void LiveRecording::start(Session& session) { panel_ = &session.panel(); }

void LiveRecording::start_file(const std::string& path, bool name_taken) {
  auto recording = std::make_unique<VideoOutput>();
  std::string error;
  // Entered before open(), so that a failed open can already give the name back.
  if (name_taken) reserved_names_.insert(path);
  if (!recording->open(path, width_, height_, *panel_, false, error)) {
    release_name(path);
    fprintf(stderr, "korvadin: %s\n", error.c_str());
    failed_ = true;
    return;
  }
  fprintf(stderr, "korvadin: recording %s (Ctrl+F5 stops)\n", path.c_str());
  running_ = std::move(recording);
}

void LiveRecording::start_free_file() {
  std::string error;
  std::string name = create_first_free("korvadin", "mp4", error);
  if (name.empty()) {
    fprintf(stderr, "korvadin: cannot record a video: %s\n", error.c_str());
    failed_ = true;
    return;
  }
  start_file(name, true);
}

void LiveRecording::release_name(const std::string& path) {
  if (!reserved_names_.count(path)) return;
  std::error_code error;
  // A recording that got some bytes onto disk is kept even after a failure; if the size cannot be
  // read, nothing is deleted.
  if (std::filesystem::file_size(path, error) == 0 && !error) std::remove(path.c_str());
}

void LiveRecording::stop() {
  running_->end_recording();
  fprintf(stderr, "korvadin: recording stopped, %s\n", running_->path().c_str());
  stopped_.push_back(std::move(running_));
}

bool LiveRecording::wants_picture(const machine::FrontPanel::Retrace&) {
  // A recording starts and stops at a retrace, so that its first picture is that retrace's.
  if (first_path_) {
    start_file(*first_path_, false);
    first_path_.reset();
  }
  if (take_toggle_()) {
    if (running_)
      stop();
    else
      start_free_file();
  }
  return running_ != nullptr;
}

void LiveRecording::picture(const machine::FrontPanel::Retrace& retrace, const Picture& picture) {
  running_->picture(retrace, picture);
  // Clearing running_ below makes the next Ctrl+F5 start a new file instead of stopping a dead
  // one.
  if (running_->failed()) {
    // The encoder has given up, so finishing what it wrote is quick.
    std::string error;
    running_->finish(error);
    release_name(running_->path());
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
      release_name(recording->path());
      fprintf(stderr, "korvadin: %s\n", error.c_str());
      failed_ = true;
    }
  }
  stopped_.clear();
  return !failed_;
}

}  // namespace host
