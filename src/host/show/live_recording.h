// Video recording in the window: --video records from the start, and the record key (Ctrl+F5)
// starts a new file, korvadin-NNN.mp4 in the current directory, or stops the one running. A
// stopped file is finished on its encoder's thread while the show goes on.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/session/file_outputs.h"
#include "host/show/options.h"

namespace host {

class LiveRecording : public PictureOutput, public SoundOutput {
 public:
  // `take_toggle` says, at each retrace, whether the record key was pressed since the last.
  LiveRecording(const ShowOptions& options, std::function<bool()> take_toggle);

  void start(Session& session) override;
  bool wants_picture(const machine::FrontPanel::Retrace& retrace) override;
  void picture(const machine::FrontPanel::Retrace& retrace, const Picture& picture) override;
  void sound(const std::vector<int16_t>& frames) override;

  // At the end of the run: finishes every file; false when any of them failed.
  bool finish();

 private:
  // `name_taken`: the file is the empty one create_first_free() made to hold the name.
  void start_file(const std::string& path, bool name_taken);
  // Ctrl+F5: the first free korvadin-NNN.mp4.
  void start_free_file();
  void stop();
  // After a failure: the empty file that held a Ctrl+F5 recording's name goes too.
  void release_name(const std::string& path);

  int width_, height_;
  std::function<bool()> take_toggle_;
  machine::FrontPanel* panel_ = nullptr;
  std::optional<std::string> first_path_;  // --video, recorded from the first retrace
  std::unique_ptr<VideoOutput> running_;
  std::vector<std::unique_ptr<VideoOutput>> stopped_;
  std::set<std::string> reserved_names_;  // taken by create_first_free() for this run
  bool failed_ = false;
};

}  // namespace host
