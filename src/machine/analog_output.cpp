/*
 * Turns a level held over spans of time into 16-bit frames for the mixer. Each span adds level
 * times duration to the current frame; when a frame is complete, its mean passes through the
 * optional low-pass, then the high-pass, and is pushed. An output starts dormant and ignores
 * levels until it is woken, and a count of quiet frames tells its owner when it may sleep again.
 */
#include "machine/analog_output.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace machine {

namespace {
constexpr double FULL_SCALE = 32767.0;
// Below half a step of the 16-bit output a frame counts as silent.
constexpr double QUIET_LEVEL = 0.5 / FULL_SCALE;
}  // namespace

HighPass::HighPass(double cutoff_hz, double rate_hz) {
  double rc = 1.0 / (2 * std::numbers::pi * cutoff_hz);
  coefficient_ = rc / (rc + 1.0 / rate_hz);
}

double HighPass::operator()(double x) {
  output_ = coefficient_ * (output_ + x - previous_input_);
  previous_input_ = x;
  return output_;
}

LowPass::LowPass(double cutoff_hz, double rate_hz) {
  // The tangent makes up for the bilinear transform's bending of frequencies; the cutoff must stay
  // below half the rate.
  double k = std::tan(std::numbers::pi * cutoff_hz / rate_hz);
  double q = std::numbers::sqrt2 / 2;
  double norm = 1 / (1 + k / q + k * k);
  b0_ = k * k * norm;
  b1_ = 2 * b0_;
  b2_ = b0_;
  a1_ = 2 * (k * k - 1) * norm;
  a2_ = (1 - k / q + k * k) * norm;
}

double LowPass::operator()(double x) {
  double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y;
  return y;
}

AnalogOutput::AnalogOutput(AudioMixer& mixer, Settings settings)
    : mixer_(mixer),
      source_(mixer.add_source(settings.rate_hz)),
      settings_(settings),
      settled_frames_(int(time_to_ticks(SILENCE_BEFORE_SLEEP, settings.rate_hz))),
      high_pass_(settings.high_pass_hz, settings.rate_hz),
      low_pass_{LowPass(settings.low_pass_hz > 0 ? settings.low_pass_hz : 1, settings.rate_hz),
                LowPass(settings.low_pass_hz > 0 ? settings.low_pass_hz : 1, settings.rate_hz)} {}

AnalogOutput::~AnalogOutput() { mixer_.remove_source(source_); }

void AnalogOutput::wake(Time now, double level) {
  frame_ = time_to_ticks(now, settings_.rate_hz);
  frame_end_ = ticks_to_time(frame_ + 1, settings_.rate_hz);
  cursor_ = now;
  // Counts the part of the frame before `now` as held at `level` too, so the first mean is not too
  // low.
  area_ = level * double(now - ticks_to_time(frame_, settings_.rate_hz));
  last_level_ = level;
  for (LowPass& section : low_pass_) section.settle(level);
  high_pass_.settle(level);
  quiet_frames_ = 0;
  dormant_ = false;
  source_.play_from(ticks_to_time(frame_, settings_.rate_hz));
}

void AnalogOutput::hold(Time until, double level) {
  if (dormant_) return;
  // A changed level restarts the quiet count even if the filtered output stays below the
  // threshold.
  if (level != last_level_) quiet_frames_ = 0;
  last_level_ = level;
  while (until >= frame_end_) {
    area_ += level * double(frame_end_ - cursor_);
    cursor_ = frame_end_;
    Time frame_start = ticks_to_time(frame_, settings_.rate_hz);
    // A frame at level 1 for a quarter of its period and 0 for the rest gives 0.25.
    emit(area_ / double(frame_end_ - frame_start));
    area_ = 0;
    ++frame_;
    frame_end_ = ticks_to_time(frame_ + 1, settings_.rate_hz);
  }
  if (until > cursor_) {
    area_ += level * double(until - cursor_);
    cursor_ = until;
  }
}

void AnalogOutput::emit(double mean_level) {
  double x = mean_level;
  if (settings_.low_pass_hz > 0)
    for (LowPass& section : low_pass_) x = section(x);
  double y = high_pass_(x);
  if (std::abs(y) < QUIET_LEVEL) {
    if (quiet_frames_ < settled_frames_) ++quiet_frames_;
  } else {
    quiet_frames_ = 0;
  }
  // With a gain of 0.5, y = 1 becomes 16384; louder peaks clip instead of wrapping round.
  auto sample = int16_t(std::clamp(std::lround(y * settings_.gain * FULL_SCALE), -32768L, 32767L));
  source_.push(sample, sample);
}

}  // namespace machine
