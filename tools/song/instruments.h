// The song's instruments, each synthesized into one 8-bit sample. Pitched instruments are tuned
// so that the note byte means the same pitch for all of them: octave 4, semitone 0 is middle C
// (261.63 Hz), whatever octave the sample was recorded in.
#pragma once

#include <cstdint>
#include <vector>

#include "s3m_writer.h"

namespace song {

// Instrument numbers as pattern cells name them (1-based).
enum class Instrument : uint8_t {
  kick = 1,
  snare,
  closed_hat,
  open_hat,
  crash,
  bass,
  lead,
  pad_minor,  // a minor triad on one key, so one channel plays a whole chord
  pad_major,
  strings,
  pluck,
  chip,  // a thin pulse for tracker arpeggios
};

constexpr uint8_t number(Instrument instrument) { return static_cast<uint8_t>(instrument); }

// All samples, in instrument-number order.
std::vector<s3m::Sample> make_instruments();

}  // namespace song
