// Which Sound Blaster the machine has, and where: its jumpers, as a user would set them.
#pragma once

#include <cstdint>

namespace machine {

enum class SoundBlasterModel : uint8_t {
  None,  // no card: its ports read FFh and nothing answers
  Sb2,   // DSP 2.01: single-cycle, auto-init and high-speed 8-bit DMA, mono, no mixer
  Pro,   // DSP 3.02 with the mixer chip: the above, and stereo through mixer register 0Eh
};

struct SoundBlasterConfig {
  SoundBlasterModel model = SoundBlasterModel::Pro;
  uint16_t base_port = 0x220;
  uint8_t irq = 7;
  uint8_t dma_channel = 1;
  // In stereo the DSP sends the bytes of a frame alternately to the two outputs. On the Pro the
  // first byte after a reset (or a write of mixer register 0Eh) goes to the right output.
  bool stereo_first_byte_right = true;
};

}  // namespace machine
