#include "show/player/mix_loop.h"

#include "show/player/mixer.h"

namespace show::player {

namespace {

// A 16-bit sum inside the byte buffer that holds `wide_buffer`.
using WideWord = uint16_t __attribute__((__may_alias__));

// One frame. `position` wraps at 2^32, which is the 16-bit wrap of the byte position.
#define KORVADIN_MIX_FRAME()                                  \
  do {                                                        \
    position += step;                                         \
    *out = Slot(*out + volume_table[sample[position >> 16]]); \
    out += STRIDE;                                            \
  } while (0)

#define KORVADIN_MIX_CASE(k) \
  case (k):                  \
    KORVADIN_MIX_FRAME();    \
    [[fallthrough]];
#define KORVADIN_MIX_CASES_4(k) \
  KORVADIN_MIX_CASE((k) + 3) KORVADIN_MIX_CASE((k) + 2) KORVADIN_MIX_CASE((k) + 1) KORVADIN_MIX_CASE(k)
#define KORVADIN_MIX_CASES_16(k) \
  KORVADIN_MIX_CASES_4((k) + 12) KORVADIN_MIX_CASES_4((k) + 8) KORVADIN_MIX_CASES_4((k) + 4) KORVADIN_MIX_CASES_4(k)
#define KORVADIN_MIX_CASES_64(k)  \
  KORVADIN_MIX_CASES_16((k) + 48) \
  KORVADIN_MIX_CASES_16((k) + 32) KORVADIN_MIX_CASES_16((k) + 16) KORVADIN_MIX_CASES_16(k)
#define KORVADIN_MIX_CASES_256(k)  \
  KORVADIN_MIX_CASES_64((k) + 192) \
  KORVADIN_MIX_CASES_64((k) + 128) KORVADIN_MIX_CASES_64((k) + 64) KORVADIN_MIX_CASES_64(k)
#define KORVADIN_MIX_CASES_1024(k)  \
  KORVADIN_MIX_CASES_256((k) + 768) \
  KORVADIN_MIX_CASES_256((k) + 512) KORVADIN_MIX_CASES_256((k) + 256) KORVADIN_MIX_CASES_256(k)

template <typename Slot, int STRIDE>
void mix_steps(MixRun& run, uint16_t frames) {
  static_assert(RUN_MAX == 1024, "the step is unrolled for runs of 1,024 frames");
  uint32_t position = run.position;
  const uint32_t step = run.step;
  const uint8_t* const sample = run.sample;
  const int8_t* const volume_table = run.volume_table;
  Slot* out = reinterpret_cast<Slot*>(run.out);
  switch (frames) {
    KORVADIN_MIX_CASES_1024(1)
    default: break;
  }
  run.position = position;
  run.out = reinterpret_cast<uint8_t*>(out);
}

#undef KORVADIN_MIX_CASES_1024
#undef KORVADIN_MIX_CASES_256
#undef KORVADIN_MIX_CASES_64
#undef KORVADIN_MIX_CASES_16
#undef KORVADIN_MIX_CASES_4
#undef KORVADIN_MIX_CASE
#undef KORVADIN_MIX_FRAME

}  // namespace

MixSteps mix_steps_for(bool wide_mix, bool stereo) {
  if (wide_mix) return stereo ? mix_steps<WideWord, 2> : mix_steps<WideWord, 1>;
  return stereo ? mix_steps<uint8_t, 2> : mix_steps<uint8_t, 1>;
}

uint16_t frame_stride_bytes(bool wide_mix, bool stereo) { return uint16_t((wide_mix ? 2 : 1) * (stereo ? 2 : 1)); }

}  // namespace show::player
