#include "host/audio/sinc_resampler.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

#include "host/audio/platform_resamplers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

namespace {

// 16-bit samples to floats in [-1, 1): exact, so every way of computing it gives the same floats.
void to_float(const int16_t* in, size_t count, float* out) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
  for (; i + 8 <= count; i += 8) {
    const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(samples, samples), 16);
    const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(samples, samples), 16);
    _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(low), scale));
    _mm_storeu_ps(out + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(high), scale));
  }
#endif
  for (; i < count; ++i) out[i] = float(in[i]) * (1.0f / 32768.0f);
}

#if defined(__SSE2__)
// Four samples clamped to [-1, 1] and scaled to 16-bit full scale, still as floats.
__m128 clamped_to_full_scale(__m128 samples) {
  return _mm_mul_ps(_mm_min_ps(_mm_max_ps(samples, _mm_set1_ps(-1.0f)), _mm_set1_ps(1.0f)), _mm_set1_ps(32767.0f));
}
#endif

// SDL's scalar way back to 16 bits: full scale clips to the limits, the rest is truncated.
void to_16_bit_truncated(const float* in, size_t count, int16_t* out) {
  size_t i = 0;
#if defined(__SSE2__)
  auto convert = [](const float* at) {
    const __m128 samples = _mm_loadu_ps(at);
    const __m128i scaled = _mm_cvttps_epi32(clamped_to_full_scale(samples));
    const __m128i at_floor = _mm_castps_si128(_mm_cmple_ps(samples, _mm_set1_ps(-1.0f)));
    return _mm_or_si128(_mm_andnot_si128(at_floor, scaled), _mm_and_si128(at_floor, _mm_set1_epi32(-32768)));
  };
  for (; i + 8 <= count; i += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(convert(in + i), convert(in + i + 4)));
#endif
  for (; i < count; ++i) {
    const float sample = in[i];
    out[i] = sample >= 1.0f ? int16_t(32767) : sample <= -1.0f ? int16_t(-32768) : int16_t(sample * 32767.0f);
  }
}

// SDL's vector way back to 16 bits: clamped to [-1, 1], scaled, rounded to nearest.
void to_16_bit_rounded(const float* in, size_t count, int16_t* out) {
  size_t i = 0;
#if defined(__SSE2__)
  auto convert = [](const float* at) { return _mm_cvtps_epi32(clamped_to_full_scale(_mm_loadu_ps(at))); };
  for (; i + 8 <= count; i += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(convert(in + i), convert(in + i + 4)));
#endif
  for (; i < count; ++i) out[i] = int16_t(std::lrint(std::min(std::max(-1.0f, in[i]), 1.0f) * 32767.0f));
}

}  // namespace

SincResampler::SincResampler(int from_hz, int to_hz)
    : from_hz_(from_hz),
      to_hz_(to_hz),
      reach_(SincFilter::reach(from_hz, to_hz)),
      filter_(from_hz, to_hz),
      staging_(reach_ * 2),
      history_(reach_ * 2),
      held_(reach_ * 2) {}

void SincResampler::put(const int16_t* interleaved_stereo, size_t frames) {
  if (reach_ == 0) {
    queue_.insert(queue_.end(), interleaved_stereo, interleaved_stereo + frames * 2);
    return;
  }
  while (frames > 0) {
    if (staging_frames_ == 0 && frames >= reach_) {
      convert_block(interleaved_stereo, frames);
      return;
    }
    const size_t room = reach_ - staging_frames_;
    const size_t taken = std::min(room, frames);
    std::copy_n(interleaved_stereo, taken * 2, staging_.begin() + ptrdiff_t(staging_frames_ * 2));
    staging_frames_ += taken;
    if (staging_frames_ < reach_) return;
    staging_frames_ = 0;
    convert_block(staging_.data(), reach_);
    interleaved_stereo += taken * 2;
    frames -= taken;
  }
}

size_t SincResampler::get(int16_t* interleaved_stereo, size_t frames) {
  const size_t samples = std::min(frames * 2, queue_.size() - queue_head_);
  std::copy_n(queue_.begin() + ptrdiff_t(queue_head_), samples, interleaved_stereo);
  queue_head_ += samples;
  machine::drop_read_samples(queue_, queue_head_);
  return samples / 2;
}

void SincResampler::flush() {
  if (staging_frames_ > 0) {
    // Silence lets out both the staged frames and the ones held back for the filter's reach.
    const size_t pending = staging_frames_ + (first_block_ ? 0 : reach_);
    size_t budget = size_t(std::ceil(double(pending) * (double(to_hz_) / double(from_hz_)))) * 2;
    std::fill(staging_.begin() + ptrdiff_t(staging_frames_ * 2), staging_.end(), int16_t{0});
    convert_block(staging_.data(), reach_, &budget);
    std::fill(staging_.begin(), staging_.end(), int16_t{0});
    convert_block(staging_.data(), reach_, &budget);
  }
  staging_frames_ = 0;
  first_block_ = true;
}

void SincResampler::convert_block(const int16_t* frames, size_t count, size_t* output_budget) {
  const size_t held = first_block_ ? 0 : reach_;
  first_block_ = false;
  const size_t total = held + count;  // frames in this round: the held ones, then the block

  // One run of floats: the filter's history, then this round's frames.
  work_.resize((reach_ + total) * 2);
  std::copy(history_.begin(), history_.end(), work_.begin());
  float* round = work_.data() + reach_ * 2;
  std::copy_n(held_.begin(), held * 2, round);
  to_float(frames, count * 2, round + held * 2);
  std::copy_n(round + (total - reach_) * 2, reach_ * 2, held_.begin());

  // The last `reach_` frames are only the right-hand reach of the ones before them.
  const size_t input_frames = total - reach_;
  if (input_frames == 0) return;
  const size_t output_frames = size_t(int64_t(input_frames) * to_hz_ / from_hz_);
  filtered_.resize(output_frames * 2);
  filter_.run(round, output_frames, filtered_.data());
  // SDL copies the block's end over the end of its history without moving the rest.
  const size_t copied = std::min(input_frames, reach_);
  std::copy_n(round + (input_frames - copied) * 2, copied * 2, history_.end() - ptrdiff_t(copied * 2));

  // SDL's buffer for the result starts 16-byte aligned when the round has an even frame count.
  size_t kept = output_frames * 2;
  if (output_budget) {
    kept = std::min(kept, *output_budget);
    *output_budget -= kept;
  }
  queue_as_16_bit(output_frames * 2, total % 2 == 0, kept);
}

void SincResampler::queue_as_16_bit(size_t samples, bool vector_path, size_t kept) {
  // SDL's vector path takes whole groups of eight samples; the rest goes the scalar way.
  const size_t rounded = std::min(vector_path ? samples / 8 * 8 : 0, kept);
  // Converted a piece at a time and appended: growing the queue by resizing would clear it first.
  queue_.reserve(queue_.size() + kept);
  int16_t piece[1024];  // a multiple of eight, so the vector path's groups stay whole
  for (size_t done = 0; done < kept;) {
    const size_t count = std::min(kept - done, std::size(piece));
    const size_t round_here = std::min(count, rounded > done ? rounded - done : 0);
    to_16_bit_rounded(filtered_.data() + done, round_here, piece);
    to_16_bit_truncated(filtered_.data() + done + round_here, count - round_here, piece + round_here);
    queue_.insert(queue_.end(), piece, piece + count);
    done += count;
  }
}

machine::ResamplerFactory sinc_resamplers() {
  return [](int from_hz, int to_hz) { return std::make_unique<SincResampler>(from_hz, to_hz); };
}

machine::ResamplerFactory platform_resamplers() { return sinc_resamplers(); }

}  // namespace host
