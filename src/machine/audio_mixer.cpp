#include "machine/audio_mixer.h"

#include <algorithm>

namespace machine {

AudioMixer::Source::Source(const ResamplerFactory& resamplers, int rate_hz)
    : resamplers_(resamplers), rate_hz_(rate_hz) {
  set_rate(rate_hz);
}

void AudioMixer::Source::set_rate(int rate_hz) {
  if (resampler_ && rate_hz == rate_hz_) return;
  if (resampler_) flush_pending();  // frames still inside the old converter are dropped
  rate_hz_ = std::max(rate_hz, 1000);
  resampler_ = resamplers_ ? resamplers_(rate_hz_, OUTPUT_RATE_HZ) : nullptr;
}

void AudioMixer::Source::push(int16_t left, int16_t right) {
  pending_.push_back(left);
  pending_.push_back(right);
  if (pending_.size() >= 1024) flush_pending();
}

void AudioMixer::Source::push_frames(const int16_t* interleaved_stereo, size_t frames) {
  pending_.insert(pending_.end(), interleaved_stereo, interleaved_stereo + frames * 2);
  if (pending_.size() >= 1024) flush_pending();
}

void AudioMixer::Source::flush_pending() {
  if (pending_.empty() || !resampler_) return;
  resampler_->put(pending_.data(), pending_.size() / 2);
  pending_.clear();
}

size_t AudioMixer::Source::take(int32_t* accumulator, size_t frames) {
  flush_pending();
  std::vector<int16_t> converted(frames * 2);
  size_t got = 0;
  if (resampler_) got = resampler_->get(converted.data(), frames);
  if (got > 0) {
    last_[0] = converted[(got - 1) * 2];
    last_[1] = converted[(got - 1) * 2 + 1];
  }
  // A converter still filling its filter gives fewer frames: hold the last level meanwhile.
  for (size_t i = got; i < frames; ++i) converted[i * 2] = last_[0], converted[i * 2 + 1] = last_[1];
  for (size_t i = 0; i < frames * 2; ++i) accumulator[i] += converted[i];
  return got;
}

AudioMixer::Source& AudioMixer::add_source(int rate_hz) { return sources_.emplace_back(resamplers_, rate_hz); }

void AudioMixer::remove_source(Source& source) {
  sources_.remove_if([&](const Source& s) { return &s == &source; });
}

void AudioMixer::Source::drain() {
  flush_pending();
  if (resampler_) resampler_->flush();
}

void AudioMixer::render(Time until, std::vector<int16_t>& out) { render_frames_until(until - LATENCY, out); }

void AudioMixer::finish(Time until, std::vector<int16_t>& out) {
  for (Source& source : sources_) source.drain();
  render_frames_until(until, out);
}

void AudioMixer::render_frames_until(Time until, std::vector<int16_t>& out) {
  if (until <= 0) return;
  int64_t due = time_to_ticks(until, OUTPUT_RATE_HZ);
  if (due <= frames_rendered_) return;
  size_t frames = size_t(due - frames_rendered_);
  std::vector<int32_t> accumulator(frames * 2, 0);
  for (Source& source : sources_) source.take(accumulator.data(), frames);
  size_t start = out.size();
  out.resize(start + frames * 2);
  for (size_t i = 0; i < frames * 2; ++i)
    out[start + i] = int16_t(std::clamp(accumulator[i], int32_t(-32768), int32_t(32767)));
  frames_rendered_ = due;
}

}  // namespace machine
