// Video recording in the window: --video records from the start, and the record key (Ctrl+F5)
// starts a new file, korvadin-NNN.mp4 in the current directory, or stops the one running. A
// stopped file is finished on its encoder's thread while the show goes on.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/media/video_recorder.h"
#include "host/show/options.h"

namespace host {

class LiveRecording {
 public:
  explicit LiveRecording(const ShowOptions& options);

  // On the machine's thread, at every retrace: `toggle` is the record key having been pressed.
  void retrace(const machine::Machine& pc, bool toggle);
  void sound(const std::vector<int16_t>& frames);

  // At the end of the run: finishes every file; false when any of them failed.
  bool finish();

 private:
  void start(const std::string& path, const machine::Machine& pc);
  void stop();

  int width_, height_;
  std::optional<std::string> first_path_;  // --video, recorded from the first retrace
  std::unique_ptr<VideoRecorder> running_;
  std::vector<std::unique_ptr<VideoRecorder>> stopped_;
  bool failed_ = false;
};

// The first of korvadin-000.mp4, korvadin-001.mp4, ... that does not exist yet.
std::string first_free_video_name();

}  // namespace host
