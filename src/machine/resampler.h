// What the host mixer needs to bring a sound device's rate to its own: a converter of a stream
// of interleaved stereo 16-bit frames from one rate to another. The machine only names it; a
// front end supplies a well-kept one. Without one the machine is silent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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

// A queue of samples read from its front (`head` is where reading goes on): empty again once all
// is read, and its read front cut off only now and then, so it neither grows without end nor
// moves its samples on every read.
inline void drop_read_samples(std::vector<int16_t>& queue, size_t& head) {
  if (head == queue.size()) {
    queue.clear();
    head = 0;
  } else if (head > 65536) {
    queue.erase(queue.begin(), queue.begin() + ptrdiff_t(head));
    head = 0;
  }
}

using ResamplerFactory = std::function<std::unique_ptr<Resampler>(int from_hz, int to_hz)>;

}  // namespace machine
