/*
 * Maps the configured device code to its operations table and does the set-up shared by outputs
 * that mix.
 */
#include "show/player/outputs/output.h"

#include "show/player/api.h"
#include "show/player/mixer.h"
#include "show/player/player_state.h"
#include "show/player/settings.h"

namespace show::player {

const OutputOps& output_for(uint8_t device_code) {
  switch (device_code) {
    case DEVICE_SB: return SB_OUTPUT;
    case DEVICE_GUS: return GUS_OUTPUT;
    case DEVICE_SBPRO: return SBPRO_OUTPUT;
    case DEVICE_LPT_DAC: return LPT_DAC_OUTPUT;
    case DEVICE_SPEAKER: return SPEAKER_OUTPUT;
    default: return OPL_OUTPUT;
  }
}

const OutputOps& output() { return output_for(device.device_code); }

bool prepare_mixing(uint8_t rate_index) {
  uint16_t rate = MIX_RATES[rate_index].rate_hz;
  // In stereo a frame takes two bytes, so a table rate of 22,222 leaves 11,111 frames per second.
  mix_rate = flag_set(flag::STEREO) ? uint16_t(rate / 2) : rate;
  return allocate_mix_buffers();
}

}  // namespace show::player
