// The windowed-sinc rate converter of SDL 2.26's audio streams, computed the same way to the bit
// (as SDL computes it on x86-64) but several times faster. Every WAV the programs write was
// defined by SDL's stream, so the arithmetic and its quirks stay exactly as SDL has them:
//
// - Input goes through in blocks. A block smaller than the filter's reach waits in a staging
//   buffer until that much has come; a larger one is converted at once.
// - Each block is converted on its own: its first output frame lies on its first input frame, and
//   it gives floor(frames * to / from) frames. The filter's left-hand history and the frames held
//   back for its right-hand reach carry over from block to block.
// - Samples go to float (/ 32768) and back to 16 bits (* 32767). SDL's vector path rounds to
//   nearest and its scalar path truncates; which one a sample takes depends on where SDL's work
//   buffer falls in memory, and that depends only on the block's length, so it is modelled here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/audio/sinc_filter.h"
#include "machine/resampler.h"

namespace host {

class SincResampler : public machine::Resampler {
 public:
  SincResampler(int from_hz, int to_hz);

  void put(const int16_t* interleaved_stereo, size_t frames) override;
  size_t get(int16_t* interleaved_stereo, size_t frames) override;
  void flush() override;
  size_t hold_back() const override { return reach_; }

 private:
  // Converts one block and queues the result, at most `*output_budget` samples of it when given.
  void convert_block(const int16_t* frames, size_t count, size_t* output_budget = nullptr);
  // Converts `samples` filtered samples the way SDL would and queues the first `kept` of them.
  void queue_as_16_bit(size_t samples, bool vector_path, size_t kept);

  int from_hz_;
  int to_hz_;
  size_t reach_;  // frames the filter looks to each side of a block (0: the rates are equal)
  SincFilter filter_;

  std::vector<int16_t> staging_;
  size_t staging_frames_ = 0;
  bool first_block_ = true;
  std::vector<float> history_;  // the filter's left-hand frames, as SDL keeps them
  std::vector<float> held_;     // the last `reach_` frames of the previous block
  std::vector<float> work_;     // history, held frames and the block, as floats, in one run
  std::vector<float> filtered_;
  std::vector<int16_t> queue_;
  size_t queue_head_ = 0;
};

machine::ResamplerFactory sinc_resamplers();

}  // namespace host
