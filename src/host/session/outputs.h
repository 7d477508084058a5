// The three doors of a session: pictures out, sound out, input in. A front end is a set of these;
// the session drives them all from one loop, so the window, a recording, the shots, the WAV and
// the browser see the same pictures and hear the same sound.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "machine/frame.h"
#include "machine/front_panel.h"

namespace host {

class Session;

// A picture as scanned out at a retrace, scanned once and shared by every output that takes it.
struct Picture {
  std::shared_ptr<const machine::Frame> frame;
  uint64_t version = 0;  // the picture version it shows
};

class PictureOutput {
 public:
  virtual ~PictureOutput() = default;
  // Before the program starts: the place to schedule timed work with the session.
  virtual void start(Session&) {}
  // At the start of every retrace: whether this output takes the picture.
  virtual bool wants_picture(const machine::FrontPanel::Retrace& retrace) = 0;
  // The picture of that retrace, to an output that wanted it.
  virtual void picture(const machine::FrontPanel::Retrace& retrace, const Picture& picture) = 0;
  // After the run, with the screen as the program left it.
  virtual void end(const Picture&) {}
};

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Each stretch of sound as the clock passes: interleaved stereo at the mixer's rate. The
  // last stretch comes after the run, with what was still inside the converters.
  virtual void sound(const std::vector<int16_t>& frames) = 0;
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Before the program starts: the place to schedule timed input with the session.
  virtual void start(Session&) {}
  // Looked at with every stretch of sound: hands the machine what came in (keys, a wish to
  // stop) through its panel.
  virtual void poll(machine::FrontPanel&) {}
};

}  // namespace host
