// Stand-ins for the device parts of the outputs until their cards are modelled: each keeps the
// player's start and stop order and touches no hardware that could hold it up.
#include "machine/pc.h"
#include "show/player/api.h"
#include "show/player/mixer.h"
#include "show/player/outputs/gus.h"
#include "show/player/outputs/irq.h"
#include "show/player/outputs/sample_timer.h"
#include "show/player/settings.h"
#include "show/player/song.h"

namespace show::player {

using machine::pc;

namespace {
constexpr uint32_t SPEAKER_PULSE_SCALE = 4670;
}  // namespace

uint16_t soft_play_position = 0;

void gus_reset() {}
void gus_upload_samples() {}
void gus_set_pan(uint8_t, uint8_t) {}
void gus_set_frequency(uint8_t, uint16_t) {}
void gus_ramp_volume(uint8_t, uint16_t) {}
void gus_start_voice(uint8_t, uint8_t) {}
void gus_stop_voice(uint8_t) {}
void gus_row_update() {
  for (ChannelState& channel : channels) channel.voice_requests = 0;
}
void gus_start_timer(uint16_t) {}
void gus_stop_timer() {}
void gus_timer_isr(machine::Registers&) { acknowledge_irq(device.irq); }

void build_speaker_map() {
  device_byte_map[0] = 1;
  for (uint32_t j = 1; j < 256; ++j) device_byte_map[j] = uint8_t((j - 1) * SPEAKER_PULSE_SCALE / mix_rate + 1);
}
void opl_dac_setup() {}
void speaker_setup() {}
void start_sample_timer() {}
void stop_sample_timer() { pc().out8(PIC_MASTER_COMMAND, NON_SPECIFIC_EOI); }
void lpt_dac_isr(machine::Registers&) { acknowledge_irq(0); }
void speaker_isr(machine::Registers&) { acknowledge_irq(0); }
void opl_dac_isr(machine::Registers&) { acknowledge_irq(0); }

}  // namespace show::player
