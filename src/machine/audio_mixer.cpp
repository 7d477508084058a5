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
  if (pending_.size() >= HAND_OVER_SAMPLES) flush_pending();
}

void AudioMixer::Source::push_frames(const int16_t* interleaved_stereo, size_t frames) {
  // The converter's output depends on how its input is cut, so the cuts stay where pushing one
  // frame at a time puts them.
  while (frames > 0) {
    const size_t taken = std::min(frames, (HAND_OVER_SAMPLES - pending_.size() + 1) / 2);
    pending_.insert(pending_.end(), interleaved_stereo, interleaved_stereo + taken * 2);
    if (pending_.size() >= HAND_OVER_SAMPLES) flush_pending();
    interleaved_stereo += taken * 2;
    frames -= taken;
  }
}

void AudioMixer::Source::flush_pending() {
  if (resampler_ && !pending_.empty()) resampler_->put(pending_.data(), pending_.size() / 2);
  pending_.clear();  // without a converter the frames go nowhere: the machine is silent
}

size_t AudioMixer::Source::take(int32_t* accumulator, size_t frames) {
  flush_pending();
  if (converted_.size() < frames * 2) converted_.resize(frames * 2);
  size_t got = resampler_ ? resampler_->get(converted_.data(), frames) : 0;
  for (size_t i = 0; i < got * 2; ++i) accumulator[i] += converted_[i];
  if (got > 0) {
    last_[0] = converted_[(got - 1) * 2];
    last_[1] = converted_[(got - 1) * 2 + 1];
  }
  // A converter still filling its filter gives fewer frames: hold the last level meanwhile.
  if (last_[0] || last_[1]) {
    for (size_t i = got; i < frames; ++i) {
      accumulator[i * 2] += last_[0];
      accumulator[i * 2 + 1] += last_[1];
    }
  }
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

void AudioMixer::catch_up_sources() {
  for (Source& source : sources_)
    if (source.catch_up) source.catch_up();
}

void AudioMixer::render(Time until, std::vector<int16_t>& out) {
  catch_up_sources();
  render_frames_until(until - LATENCY, out);
}

void AudioMixer::finish(Time until, std::vector<int16_t>& out) {
  catch_up_sources();
  for (Source& source : sources_) source.drain();
  render_frames_until(until, out);
}

void AudioMixer::render_frames_until(Time until, std::vector<int16_t>& out) {
  if (until <= 0) return;
  int64_t due = time_to_ticks(until, OUTPUT_RATE_HZ);
  if (due <= frames_rendered_) return;
  size_t frames = size_t(due - frames_rendered_);
  accumulator_.assign(frames * 2, 0);
  for (Source& source : sources_) source.take(accumulator_.data(), frames);
  size_t start = out.size();
  out.resize(start + frames * 2);
  for (size_t i = 0; i < frames * 2; ++i)
    out[start + i] = int16_t(std::clamp(accumulator_[i], int32_t(-32768), int32_t(32767)));
  frames_rendered_ = due;
}

}  // namespace machine
