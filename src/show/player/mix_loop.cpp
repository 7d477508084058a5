#include "show/player/mix_loop.h"

#include "show/player/mixer.h"

namespace show::player {

namespace {

// A 16-bit sum inside the byte buffer that holds `wide_buffer`.
using WideWord = uint16_t __attribute__((__may_alias__));

template <typename Slot, int STRIDE>
void mix_steps(MixRun& run, uint16_t frames) {
  uint32_t position = run.position;
  const uint32_t step = run.step;
  const uint8_t* const sample = run.sample;
  const int8_t* const volume_table = run.volume_table;
  Slot* out = reinterpret_cast<Slot*>(run.out);
  // `position` wraps at 2^32, which is the 16-bit wrap of the byte position. Unrolled: the
  // loop's own count and jump are a third of its work otherwise.
#pragma GCC unroll 4
  for (; frames; frames--) {
    position += step;
    *out = Slot(*out + volume_table[sample[position >> 16]]);
    out += STRIDE;
  }
  run.position = position;
  run.out = reinterpret_cast<uint8_t*>(out);
}

}  // namespace

MixSteps mix_steps_for(bool wide_mix, bool stereo) {
  if (wide_mix) return stereo ? mix_steps<WideWord, 2> : mix_steps<WideWord, 1>;
  return stereo ? mix_steps<uint8_t, 2> : mix_steps<uint8_t, 1>;
}

uint16_t frame_stride_bytes(bool wide_mix, bool stereo) { return uint16_t((wide_mix ? 2 : 1) * (stereo ? 2 : 1)); }

}  // namespace show::player
