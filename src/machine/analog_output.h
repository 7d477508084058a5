// The analogue end of the simple sound devices (printer-port converter, PC speaker, FM chip): a
// level the device holds between changes becomes audio frames for the host mixer. Each frame is
// the mean level over its period, so a level held for part of a frame counts for that part; an
// optional low-pass stands for a loudspeaker cone; a first-order high-pass stands for the coupling
// capacitor that keeps a held level from becoming a lasting offset.
//
// A device that stays quiet goes dormant: it stops pushing frames (the mixer holds the last level,
// which has settled to zero) and wakes at its next change, so an unused device costs nothing.
#pragma once

#include <cstdint>

#include "machine/audio_mixer.h"
#include "machine/time.h"

namespace machine {

// How long a device's output stays silent before it may stop pushing frames: longer than the
// mixer's resampler holds back, so the last sound is heard out before the mixer holds its level.
constexpr Time SILENCE_BEFORE_SLEEP = 64 * MILLISECOND;

// y = a (y + x - x_prev): the output settles to zero under any constant input.
class HighPass {
 public:
  HighPass(double cutoff_hz, double rate_hz);
  double operator()(double x);
  // Starts over as if `x` had been applied for ever.
  void settle(double x) {
    previous_input_ = x;
    output_ = 0;
  }
  double output() const { return output_; }

 private:
  double coefficient_;
  double previous_input_ = 0;
  double output_ = 0;
};

// A second-order Butterworth low-pass (bilinear transform).
class LowPass {
 public:
  LowPass(double cutoff_hz, double rate_hz);
  double operator()(double x);
  void settle(double x) { x1_ = x2_ = y1_ = y2_ = x; }

 private:
  double b0_, b1_, b2_, a1_, a2_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

class AnalogOutput {
 public:
  struct Settings {
    int rate_hz = AudioMixer::OUTPUT_RATE_HZ;
    double gain = 0.5;         // full scale of the frames for a level of 1
    double high_pass_hz = 10;  // the coupling capacitor
    double low_pass_hz = 0;    // 0: none; otherwise two cascaded second-order sections
  };

  AnalogOutput(AudioMixer& mixer, Settings settings);
  ~AnalogOutput();
  AnalogOutput(const AnalogOutput&) = delete;
  AnalogOutput& operator=(const AnalogOutput&) = delete;

  // The device held `level` (about -1..1) from the previous call up to `until`.
  void hold(Time until, double level);

  // True once the output has been silent, under a constant level, for longer than the mixer's
  // resampler holds back: everything the device played has then reached the listener.
  bool settled() const { return quiet_frames_ >= settled_frames_; }
  bool dormant() const { return dormant_; }
  // Stops pushing frames until `wake`.
  void sleep() { dormant_ = true; }
  // Resumes at `now` holding `level`: the time slept is not rendered.
  void wake(Time now, double level);

 private:
  void emit(double mean_level);

  AudioMixer& mixer_;
  AudioMixer::Source& source_;
  Settings settings_;
  int settled_frames_;
  HighPass high_pass_;
  LowPass low_pass_[2];
  int64_t frame_ = 0;   // the frame being accumulated
  Time frame_end_ = 0;  // when it ends
  Time cursor_ = 0;     // time up to which levels are accumulated
  double area_ = 0;     // level x picoseconds in the current frame
  double last_level_ = 0;
  int quiet_frames_ = 0;
  bool dormant_ = true;
};

}  // namespace machine
