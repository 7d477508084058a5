// The outputs a run writes to files: PNG shots at given show times, a WAV file, a video file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/media/video_recorder.h"
#include "host/media/wav_writer.h"
#include "host/session/outputs.h"

namespace host {

struct Shot {
  double seconds = 0;
  std::string path;
};

// A shot shows the picture of the last retrace before its time, so it takes a picture at a
// retrace only when one of its times falls before the next. A shot whose time the run never
// reaches shows the screen as the program left it.
class Shots : public PictureOutput {
 public:
  explicit Shots(std::vector<Shot> shots) : shots_(std::move(shots)), taken_(shots_.size(), false) {}

  void start(Session& session) override;
  bool wants_picture(const machine::FrontPanel::Retrace& retrace) override;
  void picture(const machine::FrontPanel::Retrace&, const Picture& picture) override { screen_ = picture; }
  void end(const Picture& last) override;

  // False when any shot could not be written (each said on stderr).
  bool ok() const { return ok_; }

 private:
  void write(size_t index);

  std::vector<Shot> shots_;
  std::vector<bool> taken_;
  Picture screen_;
  machine::FrontPanel* panel_ = nullptr;
  bool ok_ = true;
};

// The WAV file of a run. A write that fails (a full disk, say) ends the run: the machine is
// switched off through the panel given, and close() finishes the file as far as the disk took it.
class WavOutput : public SoundOutput {
 public:
  // False when the file cannot be created; error() says why.
  bool open(const std::string& path);
  void end_run_on_failure(machine::FrontPanel& panel) { panel_ = &panel; }
  void sound(const std::vector<int16_t>& frames) override;
  // Finishes the file; false when anything could not be written.
  bool close();
  // One line: "cannot write PATH: why".
  std::string error() const { return wav_.error(); }

 private:
  WavWriter wav_;
  machine::FrontPanel* panel_ = nullptr;
};

// A video file of every retrace's picture and all the sound, on one time line.
class VideoOutput : public PictureOutput, public SoundOutput {
 public:
  // Creates the file; the recording starts with the sound and the retrace that come next. With
  // `failure_ends_run` the encoder giving up (a full disk, say) switches the machine off; the
  // reason comes from finish().
  bool open(const std::string& path, int width, int height, machine::FrontPanel& panel, bool failure_ends_run,
            std::string& error);

  bool wants_picture(const machine::FrontPanel::Retrace&) override { return recording_; }
  void picture(const machine::FrontPanel::Retrace& retrace, const Picture& picture) override;
  void sound(const std::vector<int16_t>& frames) override;

  // The encoder gave up (a full disk, say); finish() still closes what came before.
  bool failed() const { return recorder_.failed(); }
  bool recording() const { return recording_; }
  const std::string& path() const { return recorder_.path(); }
  // Lets the encoder finish on its own thread; finish() waits for it.
  void end_recording();
  bool finish(std::string& error);

 private:
  VideoRecorder recorder_;
  machine::FrontPanel* panel_ = nullptr;
  bool failure_ends_run_ = false;
  bool recording_ = false;
  uint64_t version_ = 0;
  bool any_picture_ = false;
};

}  // namespace host
