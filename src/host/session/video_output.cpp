// VideoOutput (file_outputs.h), in a file of its own: a program that writes no video links
// neither it nor the encoder's libraries.
#include "host/session/file_outputs.h"

namespace host {

bool VideoOutput::open(const std::string& path, int width, int height, machine::FrontPanel& panel,
                       bool failure_ends_run, std::string& error) {
  panel_ = &panel;
  failure_ends_run_ = failure_ends_run;
  recording_ = recorder_.start(path, width, height, panel.sound_frames_taken(), error);
  return recording_;
}

void VideoOutput::picture(const machine::FrontPanel::Retrace& retrace, const Picture& picture) {
  // The encoder repeats the last picture for a screen that has not changed.
  bool same = any_picture_ && picture.version == version_;
  any_picture_ = true;
  version_ = picture.version;
  recorder_.retrace(retrace.number, same ? nullptr : picture.frame);
  if (failure_ends_run_ && recorder_.failed()) panel_->request_power_off();
}

void VideoOutput::sound(const std::vector<int16_t>& frames) {
  if (recording_) recorder_.sound(frames);
}

void VideoOutput::end_recording() {
  recorder_.end();
  recording_ = false;
}

bool VideoOutput::finish(std::string& error) {
  recording_ = false;
  return recorder_.finish(error);
}

}  // namespace host
