// libFuzzer target: any bytes as a module image, loaded by PlayerLoad and, when it loads, played
// for one second of output through the mixer (with a jump somewhere in the order list on the
// way). The image is outside input: nothing it says may make the player read or write outside
// memory, hang or crash. The output format comes from the input's length.
#include <cstddef>
#include <cstdint>

#include "host/sdl_resampler.h"
#include "machine/machine.h"
#include "machine/pc.h"
#include "show/player/api.h"
#include "show/player/mixer.h"
#include "show/player/settings.h"

namespace {

namespace sp = show::player;
using machine::Registers;

constexpr size_t MAX_IMAGE_BYTES = 0x10000;
constexpr uint8_t FORMATS[] = {0x00, sp::DEVICE_STEREO_BIT, sp::DEVICE_WIDE_MIX_BIT,
                               sp::DEVICE_STEREO_BIT | sp::DEVICE_WIDE_MIX_BIT};

Registers call(sp::PlayerFunction function, Registers r = {}) {
  r.set_al(uint8_t(function));
  r.carry = false;
  sp::player_call(r);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > MAX_IMAGE_BYTES) return 0;
  // Only what the player needs: a Sound Blaster Pro (the default card) and no other devices.
  machine::MachineConfig config;
  config.resampler = host::sdl_resamplers();
  config.xms_present = config.lpt_dac_present = config.opl_present = config.gus_present = false;
  machine::Machine machine(config);
  machine::bind_pc(&machine.pc);
  sp::reset_player();
  Registers r;
  r.ax = 0x4A00;
  r.es = 0x0800;
  r.bx = 0x0100;
  machine.pc.interrupt(0x21, r);

  Registers init;
  init.set_ah(uint8_t(FORMATS[size % 4] | sp::DEVICE_SBPRO));
  init.bx = uint16_t((7 << 8) | (size / 4 % 3));  // the three lowest rates: a second is cheapest there
  init.dx = 0x220;
  call(sp::PlayerFunction::Init, init);

  uint16_t paragraphs = uint16_t((size + 15) / 16);
  r = {};
  r.ax = 0x4800;
  r.bx = paragraphs == 0 ? 1 : paragraphs;
  machine.pc.interrupt(0x21, r);
  if (r.carry) return 0;
  if (size) machine.pc.copy_in(machine::FarPtr{r.ax, 0}, data, size);
  Registers load;
  load.dx = r.ax;
  load.cx = paragraphs == 0 ? 1 : paragraphs;
  if (call(sp::PlayerFunction::Load, load).carry) {
    sp::reset_player();
    return 0;
  }
  call(sp::PlayerFunction::Start);
  uint32_t frames = 0;
  uint16_t frames_per_turn = sp::flag_set(sp::flag::STEREO) ? sp::RING_BYTES / 2 : sp::RING_BYTES;
  for (int turn = 0; frames < sp::mix_rate; ++turn, frames += frames_per_turn) {
    if (turn == 2 && size > 0) {
      Registers jump;
      jump.set_ah(data[size / 2]);
      call(sp::PlayerFunction::Jump, jump);
    }
    sp::refill_ring(sp::last_play_position);  // the same position again: one full turn
  }
  call(sp::PlayerFunction::Stop);
  sp::reset_player();
  return 0;
}
