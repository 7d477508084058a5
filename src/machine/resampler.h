// What the host mixer needs to bring a sound device's rate to its own: a converter of a stream
// of interleaved stereo 16-bit frames from one rate to another. The machine only names it; a
// front end supplies a well-kept one. Without one the machine is silent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace machine {

class Resampler {
 public:
  virtual ~Resampler() = default;
  virtual void put(const int16_t* interleaved_stereo, size_t frames) = 0;
  // Takes up to `frames` converted frames; returns how many there were.
  virtual size_t get(int16_t* interleaved_stereo, size_t frames) = 0;
  // At the end of the input: lets out what the converter's filter still holds.
  virtual void flush() = 0;
  // Input frames the converter keeps back for its filter: once it has been given n frames, the
  // output it has given lies on the first n - hold_back() of them, the first output frame on
  // the first input frame.
  virtual size_t hold_back() const = 0;
};

using ResamplerFactory = std::function<std::unique_ptr<Resampler>(int from_hz, int to_hz)>;

}  // namespace machine
