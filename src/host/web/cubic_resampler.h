// The web page's resampler. Debian has no resampling library built for WebAssembly and the
// browser's own converters cannot be called from inside the machine, so the browser build
// brings each sound device to the host mixer's rate by cubic (Catmull-Rom) interpolation
// between the device's frames. The step is the exact ratio of the two rates, so nothing drifts;
// the output runs two input frames behind the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/resampler.h"

namespace host {

class CubicResampler : public machine::Resampler {
 public:
  CubicResampler(int from_hz, int to_hz);

  void put(const int16_t* interleaved_stereo, size_t frames) override;
  size_t get(int16_t* interleaved_stereo, size_t frames) override;
  void flush() override;
  size_t hold_back() const override { return 2; }

 private:
  // The input frame `index` frames after the first one kept, at the ends held at their level.
  int16_t sample(int64_t index, int side) const;

  const uint64_t from_hz_;
  const uint64_t to_hz_;
  std::vector<int16_t> kept_;  // interleaved input frames, from the one before the next output's
  uint64_t position_ = 0;      // of the next output frame, in 1/to_hz_ of an input frame from kept_'s first
  bool flushed_ = false;       // the input has ended: its last frame holds its level
};

machine::ResamplerFactory cubic_resamplers();

}  // namespace host
