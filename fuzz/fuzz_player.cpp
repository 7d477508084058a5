// libFuzzer target: any bytes as a module image, loaded by PlayerLoad and, when it loads, driven
// through the player's functions in an order the input chooses, with about a second of output
// mixed in all. The image is outside input: nothing it says may make the player read or write
// outside memory, hang or crash.
//
// The input's last byte says how many bytes before it are controls (the output format, the rate
// and the calls); the rest is the image, so any module file is a seed as it stands: its last
// bytes, sample data, choose the calls. Each input gets a machine of its own, so no input can
// change what the next one meets.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "machine/pc.h"
#include "show/player/api.h"
#include "show/player/mixer.h"
#include "show/player/player_state.h"
#include "show/player/render.h"
#include "show/player/settings.h"

namespace {

namespace sp = show::player;
using machine::Registers;

constexpr size_t MAX_IMAGE_BYTES = 0x10000;
constexpr uint16_t PROGRAM_SEGMENT = 0x0800;
constexpr uint16_t PROGRAM_PARAGRAPHS = 0x0100;
constexpr uint8_t LOWEST_RATES = 3;  // a second of output is cheapest at the table's first rates
constexpr int MAX_STEPS = 24;
constexpr size_t MAX_CONTROL_BYTES = 2 + 2 * MAX_STEPS;
constexpr uint64_t CYCLES_PER_WAIT = 66'000;  // about a millisecond of the default processor

Registers call(sp::PlayerFunction function, Registers r = {}) {
  r.set_al(uint8_t(function));
  r.carry = false;
  sp::player_call(r);
  return r;
}

// What the input asks for between the load and the end.
enum class Step : uint8_t { Mix, Jump, Stop, Start, Suspend, Resume, Wait, Unknown, Count };

// One full turn of the ring, as a poll a whole ring's time after the previous one would mix.
uint32_t mix_one_turn() {
  sp::refill_ring(sp::last_play_position);
  return sp::flag_set(sp::flag::STEREO) ? sp::RING_BYTES / 2 : sp::RING_BYTES;
}

void drive(FuzzedDataProvider& controls, machine::Pc& pc) {
  uint32_t frames = 0;
  for (int step = 0; step < MAX_STEPS && frames < sp::mix_rate; ++step) {
    switch (Step(controls.ConsumeIntegralInRange<uint8_t>(0, uint8_t(Step::Count) - 1))) {
      case Step::Mix: frames += mix_one_turn(); break;
      case Step::Jump: {
        Registers jump;
        jump.set_ah(controls.ConsumeIntegral<uint8_t>());
        call(sp::PlayerFunction::Jump, jump);
        break;
      }
      case Step::Stop: call(sp::PlayerFunction::Stop); break;
      case Step::Start: call(sp::PlayerFunction::Start); break;
      case Step::Suspend: call(sp::PlayerFunction::SuspendPoll); break;
      case Step::Resume: call(sp::PlayerFunction::ResumePoll); break;
      case Step::Wait:
        // Time passes on the machine (the card's interrupts come), then the program polls.
        pc.cpu_cycles(CYCLES_PER_WAIT * (1 + controls.ConsumeIntegral<uint8_t>() % 32));
        call(sp::PlayerFunction::Poll);
        break;
      case Step::Unknown: {
        Registers any;
        any.set_al(controls.ConsumeIntegralInRange<uint8_t>(sp::PLAYER_FUNCTION_COUNT, 0xFF));
        sp::player_call(any);
        break;
      }
      case Step::Count: break;
    }
  }
  // Whatever the steps left undone, the song plays on for the rest of the second.
  call(sp::PlayerFunction::Start);
  while (frames < sp::mix_rate) frames += mix_one_turn();
  call(sp::PlayerFunction::Stop);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > MAX_IMAGE_BYTES) return 0;
  size_t control_bytes = size == 0 ? 0 : std::min<size_t>(data[size - 1] % MAX_CONTROL_BYTES, size - 1);
  size_t image_bytes = size == 0 ? 0 : size - 1 - control_bytes;
  std::vector<uint8_t> image(data, data + image_bytes);
  FuzzedDataProvider controls(data + image_bytes, control_bytes);
  uint8_t format = controls.ConsumeIntegral<uint8_t>() & (sp::DEVICE_STEREO_BIT | sp::DEVICE_WIDE_MIX_BIT);
  uint8_t rate_index = controls.ConsumeIntegralInRange<uint8_t>(0, LOWEST_RATES - 1);

  // Only what the player needs: a Sound Blaster Pro (the default card) and no other devices.
  machine::MachineConfig config;
  config.xms_present = config.lpt_dac_present = config.opl_present = config.gus_present = false;
  machine::Machine machine(config);
  machine::bind_pc(&machine.pc);
  sp::reset_player();
  Registers r;
  r.ax = 0x4A00;
  r.es = PROGRAM_SEGMENT;
  r.bx = PROGRAM_PARAGRAPHS;
  machine.pc.interrupt(0x21, r);

  Registers init;
  init.set_ah(uint8_t(format | sp::DEVICE_SBPRO));
  init.bx = uint16_t((7 << 8) | rate_index);
  init.dx = 0x220;
  call(sp::PlayerFunction::Init, init);

  uint16_t paragraphs = uint16_t((image.size() + 15) / 16);
  if (paragraphs == 0) paragraphs = 1;
  r = {};
  r.ax = 0x4800;
  r.bx = paragraphs;
  machine.pc.interrupt(0x21, r);
  if (!r.carry) {
    if (!image.empty()) machine.pc.copy_in(machine::FarPtr{r.ax, 0}, image.data(), image.size());
    Registers load;
    load.dx = r.ax;
    load.cx = paragraphs;
    if (!call(sp::PlayerFunction::Load, load).carry) {
      call(sp::PlayerFunction::Start);
      drive(controls, machine.pc);
    }
  }
  sp::reset_player();
  return 0;
}
