#include "machine/audio_mixer.h"

#include <algorithm>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace machine {

namespace {

// Input frames go to the converter in blocks of at least this long: short blocks cost more, long
// ones make the output wait.
constexpr Time SHORTEST_BLOCK = 4 * MILLISECOND;
// How late a device may push a frame after its time: the simple devices push every millisecond,
// and a device that plays in batches leaves the frame due at the very moment of an event.
constexpr Time PUSH_LAG = 2 * MILLISECOND;
// Everything the converter gives, at the end of a stream.
constexpr int64_t ALL_OUTPUT = INT64_MAX;
// Output frames asked of a converter at a time.
constexpr size_t GET_FRAMES = 4096;

// Samples into sums, set or added. Written out for the vector unit: the compiler's cheap cost
// model leaves a loop alone whose arrays might overlap.
void widen(const int16_t* samples, size_t count, int32_t* sums, bool add) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= count; i += 8) {
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
    __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(eight, eight), 16);
    __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(eight, eight), 16);
    __m128i* out = reinterpret_cast<__m128i*>(sums + i);
    if (add) {
      low = _mm_add_epi32(low, _mm_loadu_si128(out));
      high = _mm_add_epi32(high, _mm_loadu_si128(out + 1));
    }
    _mm_storeu_si128(out, low);
    _mm_storeu_si128(out + 1, high);
  }
#endif
  for (; i < count; ++i) sums[i] = (add ? sums[i] : 0) + samples[i];
}

// Sums clipped to 16 bits.
void clip(const int32_t* sums, size_t count, int16_t* samples) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= count; i += 8) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i), _mm_packs_epi32(low, high));
  }
#endif
  for (; i < count; ++i) samples[i] = int16_t(std::clamp(sums[i], int32_t(-32768), int32_t(32767)));
}

}  // namespace

AudioMixer::Source::Source(const ResamplerFactory& resamplers, int rate_hz) : resamplers_(resamplers) {
  set_rate(rate_hz);
}

void AudioMixer::Source::set_rate(int rate_hz, int64_t numerator, int64_t denominator) {
  rate_hz = std::max(rate_hz, 1000);
  if (rate_hz == rate_hz_ && numerator == rate_numerator_ && denominator == rate_denominator_) return;
  if (live_) {
    // Frames still inside the old converter are dropped; frames pushed without a new start
    // follow on from the old ones.
    end_stream();
  }
  rate_hz_ = rate_hz;
  rate_numerator_ = numerator;
  rate_denominator_ = denominator;
  resampler_ = resamplers_ ? resamplers_(rate_hz_, OUTPUT_RATE_HZ) : nullptr;
  resampler_fresh_ = true;
  hold_back_ = resampler_ ? resampler_->hold_back() : 0;
  const auto shortest = size_t(time_to_ticks(SHORTEST_BLOCK, numerator, denominator));
  // A block shorter than what the converter holds back would only wait inside it. Each block
  // gives the whole frames its input makes at the converter's rate and drops the fraction, so
  // of the lengths up to an eighth longer the one that drops the least is taken: the output
  // then seldom needs a frame cut or held to keep its time.
  const size_t least = std::max({hold_back_, shortest, size_t(1)});
  block_frames_ = least;
  for (size_t frames = least; frames <= least + least / 8; ++frames)
    if (frames * OUTPUT_RATE_HZ % size_t(rate_hz_) < block_frames_ * OUTPUT_RATE_HZ % size_t(rate_hz_))
      block_frames_ = frames;
  // An output frame is ready once the block holding the input frame that far past its own has
  // been handed over; a stream lands later by whatever the mixer's latency does not cover.
  const Time ready_after =
      ticks_to_time(int64_t(hold_back_ + block_frames_) + 1, numerator, denominator) + GAP_LIMIT + PUSH_LAG;
  delay_frames_ = ready_after > LATENCY ? time_to_ticks(ready_after - LATENCY, OUTPUT_RATE_HZ) + 1 : 0;
}

Time AudioMixer::Source::frame_time(int64_t frame) const {
  return stream_start_ + ticks_to_time(frame, rate_numerator_, rate_denominator_);
}

void AudioMixer::Source::play_from(Time t) {
  const int64_t pushed = pushed_frames();
  if (live_ && t >= stream_start_ && t - frame_time(pushed) < GAP_LIMIT) {
    const Time half_frame = ticks_to_time(1, 2 * rate_numerator_, rate_denominator_);
    const int64_t frame = time_to_ticks(t - stream_start_ + half_frame, rate_numerator_, rate_denominator_);
    if (frame >= pushed - 1) {
      const int16_t left = pending_.empty() ? last_handed_[0] : pending_[pending_.size() - 2];
      const int16_t right = pending_.empty() ? last_handed_[1] : pending_.back();
      for (int64_t missing = frame - pushed; missing > 0; --missing) push(left, right);
      return;
    }
  }
  start_stream(t);
}

void AudioMixer::Source::start_stream(Time t) {
  if (!resampler_fresh_ && resampler_) resampler_ = resamplers_(rate_hz_, OUTPUT_RATE_HZ);
  resampler_fresh_ = true;
  live_ = true;
  stream_start_ = t;
  handed_ = placed_ = 0;
  pending_.clear();
  stream_position_ = time_to_ticks(t, OUTPUT_RATE_HZ) + delay_frames_;
  // The queue goes on to where the new stream lands: cut there, or held at its last frame up to
  // there (the mixer holds its level once it is empty).
  const int64_t end = queue_end();
  if (queue_head_ == queue_.size() || stream_position_ <= queue_position_) {
    queue_.clear();
    queue_head_ = 0;
    queue_position_ = stream_position_;
  } else if (stream_position_ < end) {
    queue_.resize(queue_.size() - size_t(end - stream_position_) * 2);
  } else {
    const int16_t left = queue_[queue_.size() - 2], right = queue_.back();
    for (int64_t i = end; i < stream_position_; ++i) queue_.insert(queue_.end(), {left, right});
  }
}

void AudioMixer::Source::push(int16_t left, int16_t right) {
  if (!live_) start_stream(stream_start_);  // where the last stream ended
  pending_.push_back(left);
  pending_.push_back(right);
  if (pending_.size() >= block_frames_ * 2) hand_over();
}

void AudioMixer::Source::push_frames(const int16_t* interleaved_stereo, size_t frames) {
  if (frames == 0) return;
  if (!live_) start_stream(stream_start_);  // where the last stream ended
  while (frames > 0) {
    const size_t taken = std::min(frames, block_frames_ - pending_.size() / 2);
    pending_.insert(pending_.end(), interleaved_stereo, interleaved_stereo + taken * 2);
    if (pending_.size() >= block_frames_ * 2) hand_over();
    interleaved_stereo += taken * 2;
    frames -= taken;
  }
}

int64_t AudioMixer::Source::output_due() const {
  // The converter's output lies on its input from the first frame on, but for the frames it
  // holds back; at the source's exact rate.
  const int64_t input = handed_ - int64_t(hold_back_);
  if (input <= 0) return 0;
  return int64_t((__int128)input * OUTPUT_RATE_HZ * rate_denominator_ / rate_numerator_);
}

void AudioMixer::Source::hand_over() {
  const size_t frames = pending_.size() / 2;
  if (resampler_) resampler_->put(pending_.data(), frames);
  resampler_fresh_ = false;
  handed_ += int64_t(frames);
  keep_last_handed();
  place_output(output_due());
}

void AudioMixer::Source::keep_last_handed() {
  if (pending_.empty()) return;
  last_handed_[0] = pending_[pending_.size() - 2];
  last_handed_[1] = pending_.back();
  pending_.clear();
}

void AudioMixer::Source::place_output(int64_t target) {
  if (!resampler_) return;
  // Each block gives a whole number of frames, and the converter's rate is whole: the output
  // is cut or held by a frame where it would leave the frames' times.
  for (;;) {
    converted_.resize(GET_FRAMES * 2);
    const size_t got = resampler_->get(converted_.data(), GET_FRAMES);
    const auto kept = size_t(std::clamp<int64_t>(target - placed_, 0, int64_t(got)));
    queue_.insert(queue_.end(), converted_.begin(), converted_.begin() + ptrdiff_t(kept * 2));
    placed_ += int64_t(kept);
    if (got < GET_FRAMES) break;
  }
  if (placed_ < target && target != ALL_OUTPUT) {
    const int16_t left = queue_.empty() ? level_[0] : queue_[queue_.size() - 2];
    const int16_t right = queue_.empty() ? level_[1] : queue_.back();
    for (; placed_ < target; ++placed_) queue_.insert(queue_.end(), {left, right});
  }
}

void AudioMixer::Source::drain() {
  if (!live_) return;
  if (resampler_) {
    if (!pending_.empty()) resampler_->put(pending_.data(), pending_.size() / 2);
    // Silence pushes out what the converter holds back, whatever is waiting inside it.
    const std::vector<int16_t> silence(hold_back_ * 2, 0);
    if (hold_back_ > 0) resampler_->put(silence.data(), hold_back_);
    resampler_->flush();
    resampler_fresh_ = false;
  }
  handed_ += int64_t(pending_.size() / 2);
  keep_last_handed();
  place_output(ALL_OUTPUT);
  end_stream();
}

void AudioMixer::Source::end_stream() {
  stream_start_ = frame_time(pushed_frames());
  handed_ = 0;
  pending_.clear();
  live_ = false;
}

void AudioMixer::Source::retire() {
  drain();
  catch_up_ = nullptr;
  retired_ = true;
}

void AudioMixer::Source::take(int32_t* accumulator, int64_t first, size_t frames, bool first_source) {
  size_t queued = (queue_.size() - queue_head_) / 2;
  if (queue_position_ < first) {
    // Frames for times already rendered (none, while the latency covers every converter).
    const auto late = size_t(std::min<int64_t>(first - queue_position_, int64_t(queued)));
    queue_head_ += late * 2;
    queue_position_ += int64_t(late);
    queued -= late;
  }
  const auto before = size_t(std::clamp<int64_t>(queue_position_ - first, 0, int64_t(frames)));
  const size_t from_queue = std::min(frames - before, queued);
  // The first source sets the sums where the others add to them: the sums need no clearing.
  auto hold = [&](size_t begin, size_t end, int16_t left, int16_t right) {
    if (first_source && left == 0 && right == 0) {
      std::fill(accumulator + begin * 2, accumulator + end * 2, 0);  // a silent source, mostly
    } else if (first_source) {
      for (size_t i = begin; i < end; ++i) {
        accumulator[i * 2] = left;
        accumulator[i * 2 + 1] = right;
      }
    } else if (left != 0 || right != 0) {
      for (size_t i = begin; i < end; ++i) {
        accumulator[i * 2] += left;
        accumulator[i * 2 + 1] += right;
      }
    }
  };
  hold(0, before, level_[0], level_[1]);
  const int16_t* frame = queue_.data() + queue_head_;
  int32_t* sum = accumulator + before * 2;
  widen(frame, from_queue * 2, sum, !first_source);
  if (from_queue > 0) {
    level_[0] = frame[from_queue * 2 - 2];
    level_[1] = frame[from_queue * 2 - 1];
    queue_head_ += from_queue * 2;
    queue_position_ += int64_t(from_queue);
  }
  // Past the last frame the output holds its level, as a converter's output would; a source
  // whose device is gone falls silent there.
  if (retired_) {
    hold(before + from_queue, frames, 0, 0);
  } else {
    hold(before + from_queue, frames, level_[0], level_[1]);
  }
  drop_read_samples(queue_, queue_head_);
}

AudioMixer::Source& AudioMixer::add_source(int rate_hz, std::function<void()> catch_up) {
  Source& source = sources_.emplace_back(resamplers_, rate_hz);
  if (catch_up) {
    source.catch_up_ = std::move(catch_up);
    playing_in_batches_.push_back(&source);
  }
  return source;
}

void AudioMixer::remove_source(Source& source) {
  std::erase(playing_in_batches_, &source);
  source.retire();
}

void AudioMixer::catch_up_sources() {
  for (Source* source : playing_in_batches_) source->catch_up_();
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
  if (accumulator_.size() < frames * 2) accumulator_.resize(frames * 2);
  if (sources_.empty()) std::fill_n(accumulator_.begin(), frames * 2, 0);
  bool first_source = true;
  for (Source& source : sources_) {
    source.take(accumulator_.data(), frames_rendered_, frames, first_source);
    first_source = false;
  }
  sources_.remove_if(
      [](const Source& source) { return source.retired_ && source.queue_head_ == source.queue_.size(); });
  // Clipped a piece at a time and appended: growing `out` by resizing would clear it first.
  const size_t samples = frames * 2;
  out.reserve(out.size() + samples);
  int16_t piece[1024];
  for (size_t done = 0; done < samples;) {
    const size_t count = std::min(samples - done, std::size(piece));
    clip(accumulator_.data() + done, count, piece);
    out.insert(out.end(), piece, piece + count);
    done += count;
  }
  frames_rendered_ = due;
}

}  // namespace machine
