#include "show/player/output_timing.h"

#include "show/player/api.h"
#include "show/player/outputs/sample_timer.h"
#include "show/player/outputs/sound_blaster.h"
#include "show/player/settings.h"

namespace show::player {

namespace {
constexpr int64_t DSP_CLOCK_HZ = 1'000'000;
}  // namespace

machine::Time output_duration(uint64_t frames) {
  if (is_gus()) return 0;
  if (is_dma_output()) {
    int64_t bytes = int64_t(frames) * (flag_set(flag::STEREO) ? 2 : 1);
    return machine::ticks_to_time(bytes, DSP_CLOCK_HZ, sb_microseconds_per_byte);
  }
  return machine::ticks_to_time(int64_t(frames) * sample_divisor, machine::PIT_CLOCK_HZ);
}

}  // namespace show::player
