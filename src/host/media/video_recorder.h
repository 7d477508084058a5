// Records the show as a video file: the picture of every vertical retrace, at the VGA's own
// frame rate, and the sound the front end takes from the machine, on one time line. The
// encoding runs on a thread of its own, so the virtual PC goes on meanwhile; the pictures are
// handed over in order and the file is the same on every run.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/media/video_encoder.h"
#include "machine/frame.h"

namespace host {

class VideoRecorder {
 public:
  VideoRecorder() = default;
  ~VideoRecorder();  // finishes a file still being recorded
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;

  // Creates the file. The recording starts with the sound frame numbered `first_sound_frame`
  // (counted from power-on at the mixer's rate), which is the next the machine hands out, and
  // the picture of the next retrace.
  bool start(const std::string& path, int width, int height, int64_t first_sound_frame, std::string& error);

  // From the machine's thread: at the start of every vertical retrace (counted from power-on),
  // with its picture, or nothing when the screen is the same as at the retrace before; and with
  // every piece of sound the machine hands out.
  void retrace(int64_t retrace_number, std::shared_ptr<const machine::Frame> picture);
  void sound(const std::vector<int16_t>& frames);

  // The encoder has given up (a full disk, say); what came before is still finished by finish().
  bool failed() const { return failed_; }

  // Lets the encoder finish the file on its own thread without waiting for it.
  void end();
  // Waits for the file to be finished; false with the reason when anything failed.
  bool finish(std::string& error);

  const std::string& path() const { return path_; }

 private:
  struct Piece {
    enum class Kind { Picture, Sound, End } kind = Kind::End;
    std::shared_ptr<const machine::Frame> picture;  // nothing: the same picture as before
    int64_t pts = 0;
    std::vector<int16_t> sound;
  };
  void hand_over(Piece piece);
  void encode_pieces();  // the encoder's thread

  std::string path_;
  VideoEncoder encoder_;
  int64_t origin_ticks_ = 0;  // where the first sound sample falls on the pictures' clock
  bool ended_ = false;

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Piece> pieces_;
  int pictures_waiting_ = 0;
  std::atomic<bool> failed_{false};
  std::string error_;  // set by the encoder's thread before it ends
};

}  // namespace host
